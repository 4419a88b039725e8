/*
 * Hands one client token back and forth between the thread and a thread-local slot. A filled slot
 * means the thread works as the spooler, so scopes must end in reverse order of their
 * construction.
 */
#include "ui64/framework/identity.h"

#include "win/winsec.h"

namespace {
// The client's token while the thread works as the spooler.
thread_local HANDLE clientToken = nullptr;
} // namespace

HANDLE UiRevertToSelf() {
    return RevertToPrinterSelf();
}

void UiImpersonateClient(HANDLE token) {
    if (token)
        ImpersonatePrinterClient(token);
}

SpoolerIdentity::SpoolerIdentity() : nested_(clientToken != nullptr) {
    if (!nested_)
        clientToken = UiRevertToSelf();
}

SpoolerIdentity::~SpoolerIdentity() {
    if (nested_)
        return;
    HANDLE token = clientToken;
    // Emptied so that a later SpoolerIdentity does not count itself as nested.
    clientToken = nullptr;
    UiImpersonateClient(token);
}

ClientIdentity::ClientIdentity() {
    if (!clientToken)
        return;
    UiImpersonateClient(clientToken);
    clientToken = nullptr;
    stepped_ = true;
}

ClientIdentity::~ClientIdentity() {
    if (stepped_)
        clientToken = UiRevertToSelf();
}
