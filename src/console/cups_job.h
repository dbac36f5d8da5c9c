// One print job on a CUPS server, every call of it on a time limit.
//
// Both ways the program prints through CUPS (the dialogue's reports, a
// drawn chart's PDF) open their jobs here:
//   - the job has a connection of its own, which carries the document from
//     the job's creation to its end; no call on it (connecting, a question
//     about the destination, the job's creation, a write, the document's
//     end) waits longer than a few seconds for the server;
//   - a terminating signal (gPendingSignal) ends every such wait within a
//     tenth of a second; the caller then ends the program;
//   - libcups never asks for a password: the call that wanted one fails,
//     with the cause "the CUPS server asks for a password";
//   - a job, once created, has a watcher: a small process of its own that
//     cancels the job when the program ends without finishing or cancelling
//     it itself (a second signal, a kill, a crash) or hands the cancel over
//     to it (a signal, a server that stopped answering), so that nothing
//     half-printed stays queued and the program need not wait for the
//     server on its way out.
//
// Each call returns whether it succeeded; after a failure cause() tells why
// when the server showed it (no answer in time, a password asked for).
#pragma once

#include <cups/cups.h>
#include <sys/types.h>

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvel {

constexpr std::string_view kNoAnswerCause = "the CUPS server does not answer";
constexpr std::string_view kPasswordCause = "the CUPS server asks for a password";

// Whether libcups can be loaded: without it there is no CUPS printing.
bool cupsAvailable();

// The clock of one CUPS call on a connection.
struct CupsWaiting {
  explicit CupsWaiting(double seconds);
  // A call begins: its time runs from now.
  void start();
  double elapsed() const;
  double limit;
  std::chrono::steady_clock::time_point startedAt;
  // The call gave up because the server took too long.
  bool timedOut = false;
};

// The process that cancels a job the program leaves behind.
class CupsJobWatcher {
 public:
  CupsJobWatcher() = default;
  CupsJobWatcher(const CupsJobWatcher&) = delete;
  CupsJobWatcher& operator=(const CupsJobWatcher&) = delete;
  // Without dismiss() or handOver() first, the watcher cancels the job.
  ~CupsJobWatcher();

  void start(const cups_dest_t* dest, int id);
  // The job is finished or cancelled: the watcher ends without a word to
  // the server.
  void dismiss();
  // The watcher cancels the job; `wait`: the program waits for that (for
  // as long as the watcher's own calls may take, and not after a signal).
  void handOver(bool wait);

 private:
  pid_t pid_ = -1;
  int fd_ = -1;
};

class CupsJob {
 public:
  // What the server says of a job while its document is being written.
  enum class State {
    kOpen,    // still taking the document (or the server could not tell)
    kEnded,   // ended meanwhile (cancelled by someone): let go already
    kFailed,  // the server did not answer or asked for a password: cause()
  };

  // Only once cupsAvailable() has said yes.
  CupsJob();
  // Frees the connection; a job neither finished nor cancelled is left to
  // its watcher, which cancels it.
  ~CupsJob();
  CupsJob(const CupsJob&) = delete;
  CupsJob& operator=(const CupsJob&) = delete;

  // Connects to the server that the user's settings name (CUPS_SERVER,
  // client.conf).  False when none answers: refused at once (no cause) or
  // not in time.
  bool connect();
  // Whether the server answers, within the time limit, a question about
  // the queue `name` (whether or not it has one).  Asked before
  // findDestination for a name: when cupsGetNamedDest gets no answer for
  // one, it looks further on a connection of its own that has no limit.
  bool serverAnswersFor(const std::string& name);
  // Looks up the destination `name` (empty: the default one) and its
  // `instance` (may be empty).  False when there is none, or the question
  // was cut short (cause()).
  bool findDestination(const std::string& name, const std::string& instance);
  const cups_dest_t& destination() const { return *dest_; }
  // Whether the destination's option `name` is `value`.
  bool destinationSays(const char* name, const char* value) const;
  // A stopped queue, or one that does not accept jobs: it would take the
  // job and hold it.
  bool destinationStopped() const;
  // Whether the destination takes a printer's own bytes: a raw queue, or a
  // class whose printers are all raw queues.  cutShort() tells whether the
  // question about a class's printers got its answer.
  bool takesDeviceBytes();
  // Creates the job, with `options`, and begins its one document of
  // `format`.  False when the server refused or did not answer (a job it
  // made after all is cancelled).
  bool create(const std::string& title, const char* format,
              const std::vector<std::pair<const char*, const char*>>& options);
  // Hands `bytes` to the server and checks that they went.  False when
  // they did not (the job cannot be finished any more).
  bool write(std::string_view bytes);
  // Ends the document; true when the server took it.
  bool finish();
  // Cancels the job, on a connection of the watcher's own; the program
  // waits for that only when the server has been answering and no signal
  // is ending the run.  The job's own connection is closed first: the
  // document is cut off.
  void cancel();
  // Asks, on a connection of its own, whether the server has ended the job
  // meanwhile.
  State askState();
  // A call elsewhere found that the server does not answer (`noAnswer`) or
  // does: the next cancel() waits for the server or not accordingly.
  void setNoAnswer(bool noAnswer) { waiting_.timedOut = noAnswer; }

  int id() const { return id_; }
  // Whether the last call was cut short (no answer in time, a signal, a
  // password asked for): libcups may then report the status of the call
  // before it as the call's own.
  bool cutShort() const;
  // Why the last call failed, when the server said or showed it; empty
  // otherwise.
  std::string_view cause() const;

 private:
  void closeConnection();

  CupsWaiting waiting_;
  http_t* http_ = nullptr;
  cups_dest_t* dest_ = nullptr;
  cups_dinfo_t* info_ = nullptr;
  int id_ = 0;
  CupsJobWatcher watcher_;
};

// Ends every wait of this process for the server at once: the sockets of
// its open connections are shut down.  For a signal handler (it only calls
// shutdown), after it has set gPendingSignal: libcups waits for some
// answers (a request's go-ahead) in a way that a signal alone does not end.
void endCupsWaits();

// Children let go of that may still be running (a watcher cancelling a
// job): reaped here, without waiting.  Called before a new job opens.
void reapCupsChildren();

// True when a CUPS server answers within a second and names a default
// destination (its own or the user's choice made with lpoptions -d).  A
// server that takes longer, or a terminating signal meanwhile, counts as
// none.
bool cupsHasDefaultDestination();

}  // namespace korvel
