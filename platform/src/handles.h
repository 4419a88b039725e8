// Internal to the platform stand-in: the one handle table behind CloseHandle. Every kernel
// object handed out as a HANDLE (mutexes, tokens, and the file services' files, mappings,
// find handles and printers) lives here, so CloseHandle closes any of them.
//
// Use from the file services: derive the object from PlatObject, put the closing work in its
// destructor, register it with PlatHandleAdd and find it with PlatHandleGet<T>. CloseHandle
// (or PlatHandleClose, e.g. from ClosePrinter) removes the handle; the object is destroyed
// when the last reference goes, so a call that still holds it finishes safely.
#pragma once

#include "win/wintypes.h"

#include <memory>

class PlatObject {
  public:
    virtual ~PlatObject() = default;
};

// A new handle for the object: never null nor INVALID_HANDLE_VALUE, a multiple of 4.
HANDLE PlatHandleAdd(std::shared_ptr<PlatObject> object);
// The object of a handle, or null (last error untouched) when it is none.
std::shared_ptr<PlatObject> PlatHandleLookup(HANDLE handle);
template <class T> std::shared_ptr<T> PlatHandleGet(HANDLE handle) {
    return std::dynamic_pointer_cast<T>(PlatHandleLookup(handle));
}
// Removes the handle; false with ERROR_INVALID_HANDLE when it is not one.
bool PlatHandleClose(HANDLE handle);
