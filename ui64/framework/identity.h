// Whose rights the printer events work with: the spooler's own for the printer's shared
// world, the client's for what belongs to the user (programs it starts, files copied for it).
#pragma once

#include "win/windows.h"

// RevertToPrinterSelf, and ImpersonatePrinterClient with its token (nothing for null).
HANDLE UiRevertToSelf();
void UiImpersonateClient(HANDLE token);

// The spooler's identity until the scope ends; the client's token is kept on the thread so
// that ClientIdentity can step back into it.
class SpoolerIdentity {
  public:
    SpoolerIdentity();
    ~SpoolerIdentity();
    SpoolerIdentity(const SpoolerIdentity&) = delete;
    SpoolerIdentity& operator=(const SpoolerIdentity&) = delete;

  private:
    bool nested_; // inside another: the thread already works as the spooler
};

// The client's identity until the scope ends, when the thread works as the spooler; nothing
// otherwise (the thread already is the client).
class ClientIdentity {
  public:
    ClientIdentity();
    ~ClientIdentity();
    ClientIdentity(const ClientIdentity&) = delete;
    ClientIdentity& operator=(const ClientIdentity&) = delete;

  private:
    bool stepped_ = false;
};
