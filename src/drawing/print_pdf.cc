/*
 * A finished PDF goes to CUPS as one job, through a table of libcups functions that may fail to
 * load. The setting is first resolved to a queue, then the queue is looked up and checked, and
 * only then is a job created and the document streamed into it. Each step that fails returns at
 * once with a message for the user, and the Connection objects release what was acquired up to
 * that point.
 */
#include "drawing/print_pdf.h"

#include <cstring>

#include "console/cups_library.h"
#include "console/cups_printer.h"

namespace korvel::drawing {
namespace {

// The units differ because httpConnect2 takes milliseconds and httpSetTimeout takes seconds; both
// limits come to half a minute.
constexpr int kConnectTimeoutMs = 30000;
constexpr double kTransferTimeoutSeconds = 30.0;
constexpr const char* kRawQueueModel = "Local Raw Printer";

// An option the destination does not report counts as "not this value", so a queue that leaves out
// its state or model passes the checks below.
bool optionIs(const CupsLibrary& cups, const cups_dest_t* dest, const char* name,
              const char* value) {
  const char* found = cups.cupsGetOption(name, dest->num_options, dest->options);
  return found != nullptr && std::strcmp(found, value) == 0;
}

PrintResult refused(std::string message) { return {false, std::move(message)}; }

// What a job needs, let go in any case.
struct Connection {
  const CupsLibrary& cups;
  http_t* http = nullptr;
  cups_dest_t* dest = nullptr;
  cups_dinfo_t* info = nullptr;
  // Released in the reverse order of acquisition. Null members are skipped, so a return at any
  // stage is handled.
  ~Connection() {
    if (info != nullptr) cups.cupsFreeDestInfo(info);
    if (dest != nullptr) cups.cupsFreeDests(1, dest);
    if (http != nullptr) cups.httpClose(http);
  }
};

}  // namespace

PrintResult printPdf(std::string_view pdf, const std::string& title, const char* setting,
                     const std::string& buildDevice) {
  PrinterSetting chosen = readPrinterSetting(setting);
  // buildDevice is used only when there is neither a setting nor a CUPS default, and then just to
  // name the device in the refusal below.
  if (chosen.kind == PrinterSetting::Kind::Unset) {
    if (cupsHasDefaultDestination()) {
      chosen.kind = PrinterSetting::Kind::Cups;
    } else {
      chosen.kind = PrinterSetting::Kind::Device;
      chosen.name = buildDevice;
    }
  }
  if (chosen.kind == PrinterSetting::Kind::Device) {
    return refused("the printer is the device " + chosen.name +
                   ", which cannot print a picture; set KORVEL_PRINTER=cups:QUEUE to print "
                   "through CUPS");
  }
  const CupsLibrary* library = cupsLibrary();
  if (library == nullptr) return refused("CUPS printing is not available (libcups cannot be loaded)");
  const CupsLibrary& cups = *library;
  std::string name = chosen.name, instance;
  // Splits at the first slash: "office/draft" becomes queue "office" and instance "draft". The
  // instance must be copied before the name is cut.
  if (const size_t slash = name.find('/'); slash != std::string::npos) {
    instance = name.substr(slash + 1);
    name.resize(slash);
  }
  Connection c{cups};
  c.http = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC,
                             cups.cupsEncryption(), 1, kConnectTimeoutMs, nullptr);
  if (c.http == nullptr) return refused("the CUPS server does not answer");
  cups.httpSetTimeout(c.http, kTransferTimeoutSeconds, nullptr, nullptr);
  // A null name asks CUPS for its default destination.
  c.dest = cups.cupsGetNamedDest(c.http, name.empty() ? nullptr : name.c_str(),
                                 instance.empty() ? nullptr : instance.c_str());
  if (c.dest == nullptr) {
    return refused(name.empty() ? "CUPS has no default destination"
                                : "CUPS has no queue " + chosen.name);
  }
  // From here on the messages give the real queue name, even when the default was asked for.
  if (name.empty()) name = c.dest->name;
  if (optionIs(cups, c.dest, "printer-make-and-model", kRawQueueModel)) {
    return refused("the CUPS queue " + name +
                   " is a raw queue, which passes a printer's own bytes and cannot print a "
                   "picture");
  }
  // In IPP, state 5 is a stopped printer; 3 (idle) and 4 (processing) go on.
  if (optionIs(cups, c.dest, "printer-state", "5") ||
      optionIs(cups, c.dest, "printer-is-accepting-jobs", "false")) {
    return refused("the CUPS queue " + name + " is stopped or does not accept jobs");
  }
  c.info = cups.cupsCopyDestInfo(c.http, c.dest);
  int job = 0;
  // The null test comes first so that the job is never created without the destination's info.
  if (c.info == nullptr ||
      cups.cupsCreateDestJob(c.http, c.dest, c.info, &job, title.c_str(), 0, nullptr) !=
          IPP_STATUS_OK) {
    return refused("the CUPS queue " + name + " refused the job");
  }
  // Start, write and finish must run in this order, and || stops at the first that fails. The 1
  // marks this as the job's last document.
  if (cups.cupsStartDestDocument(c.http, c.dest, c.info, job, title.c_str(), CUPS_FORMAT_PDF, 0,
                                 nullptr, 1) != HTTP_STATUS_CONTINUE ||
      cups.cupsWriteRequestData(c.http, pdf.data(), pdf.size()) != HTTP_STATUS_CONTINUE ||
      cups.cupsFinishDestDocument(c.http, c.dest, c.info) != IPP_STATUS_OK) {
    // The document is cut off: the job goes, on a connection of its own.
    Connection other{cups};
    other.http = cups.httpConnect2(cups.cupsServer(), cups.ippPort(), nullptr, AF_UNSPEC,
                                   cups.cupsEncryption(), 1, kConnectTimeoutMs, nullptr);
    if (other.http != nullptr) cups.cupsCancelDestJob(other.http, c.dest, job);
    return refused("the CUPS queue " + name + " did not take the chart");
  }
  return {true, "sent to the CUPS queue " + name + " as job " + std::to_string(job)};
}

}  // namespace korvel::drawing
