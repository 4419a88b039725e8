// This library's table of the ten page modules: the engine halves of the core with the
// dialog handlers, broadcasts and notifications that only the pages answer.
#pragma once

// Plugs the table into the core; contexts made afterwards use it.
void UiInstallPageModules();
