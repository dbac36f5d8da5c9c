// libcups, loaded when the run first prints through CUPS.
//
// The program is not linked with libcups: loading it (with the libraries it
// brings: TLS, Kerberos, service discovery) doubles the memory of a run, and
// most runs print to a device or not at all.  The first call of
// cupsLibrary() loads it with dlopen and finds the functions the printer
// uses; a machine without libcups has no CUPS printing, which the printer
// reports as an off-line printer.
//
// libcups never asks for a password in this program: a server that wants
// one would have libcups prompt on the terminal, outside the screen, while
// the chart waits.  The loaded library declines every such question, and
// passwordWasAsked() tells the printer that the server asked.
#pragma once

#include <cups/cups.h>

namespace korvel {

struct CupsLibrary {
  decltype(&::httpConnect2) httpConnect2;
  decltype(&::httpSetTimeout) httpSetTimeout;
  decltype(&::httpFlushWrite) httpFlushWrite;
  decltype(&::httpClose) httpClose;
  decltype(&::cupsServer) cupsServer;
  decltype(&::ippPort) ippPort;
  decltype(&::cupsEncryption) cupsEncryption;
  decltype(&::cupsSetPasswordCB2) cupsSetPasswordCB2;
  decltype(&::cupsGetOption) cupsGetOption;
  decltype(&::cupsAddOption) cupsAddOption;
  decltype(&::cupsFreeOptions) cupsFreeOptions;
  decltype(&::cupsGetNamedDest) cupsGetNamedDest;
  decltype(&::cupsFreeDests) cupsFreeDests;
  decltype(&::cupsCopyDestInfo) cupsCopyDestInfo;
  decltype(&::cupsFreeDestInfo) cupsFreeDestInfo;
  decltype(&::cupsCreateDestJob) cupsCreateDestJob;
  decltype(&::cupsStartDestDocument) cupsStartDestDocument;
  decltype(&::cupsWriteRequestData) cupsWriteRequestData;
  decltype(&::cupsFinishDestDocument) cupsFinishDestDocument;
  decltype(&::cupsCancelDestJob) cupsCancelDestJob;
  decltype(&::cupsDoRequest) cupsDoRequest;
  decltype(&::ippNewRequest) ippNewRequest;
  decltype(&::ippAddString) ippAddString;
  decltype(&::ippAddInteger) ippAddInteger;
  decltype(&::ippGetInteger) ippGetInteger;
  decltype(&::ippFindAttribute) ippFindAttribute;
  decltype(&::ippGetCount) ippGetCount;
  decltype(&::ippGetString) ippGetString;
  decltype(&::ippDelete) ippDelete;
};

// The loaded library, or nullptr when it cannot be loaded (or lacks one of
// the functions).  Loaded once; the answer stays for the run.
const CupsLibrary* cupsLibrary();

// Whether the server asked for a password (which was declined) since the
// last clearPasswordRequest().
bool passwordWasAsked();
void clearPasswordRequest();

}  // namespace korvel
