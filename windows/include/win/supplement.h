// Declarations the libraries use that mingw-w64's headers lack.
#pragma once
