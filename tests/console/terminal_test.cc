/*
 * Drives the byte source and the output over real descriptors (pipes, /dev/null, /dev/full and a
 * pseudo-terminal), so the kernel's own blocking, end and error results are what they meet. Small
 * helper classes own the descriptors and close them when the scope ends. Where something must
 * happen while a call is blocked, a second thread sleeps first, then acts, and is joined before
 * the results are judged. Signal handlers, gPendingSignal and descriptor 2 belong to the whole
 * process, so code that changes them resets them before the next test runs.
 */
#include "console/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pthread.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "console/ending.h"

namespace korvel {
namespace {

using Clock = std::chrono::steady_clock;

// Whole milliseconds, rounded down, on a clock that never steps back.
long elapsedMs(Clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Owns both ends. A closed end is marked with -1, so a test may close one early and the destructor
// closes only what is left.
class Pipe {
 public:
  Pipe() { EXPECT_EQ(pipe(fds_), 0); }
  ~Pipe() {
    closeRead();
    closeWrite();
  }
  int readEnd() const { return fds_[0]; }
  int writeEnd() const { return fds_[1]; }
  void put(const std::string& bytes) {
    ASSERT_EQ(::write(fds_[1], bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  void closeRead() {
    if (fds_[0] >= 0) ::close(fds_[0]);
    fds_[0] = -1;
  }
  void closeWrite() {
    if (fds_[1] >= 0) ::close(fds_[1]);
    fds_[1] = -1;
  }

 private:
  int fds_[2] = {-1, -1};
};

TEST(FdByteSourceTest, ReadsBytesWaitsForTheTimeoutAndReportsTheEnd) {
  Pipe pipe;
  FdByteSource source(pipe.readEnd());
  // Both bytes wait in the pipe, so the two reads differ in their timeouts but neither has to
  // wait.
  pipe.put("a\xe9");
  EXPECT_EQ(source.readByte(0), 'a');
  EXPECT_EQ(source.readByte(-1), 0xE9);  // bytes above 127 are not sign-extended
  EXPECT_EQ(source.readByte(0), ByteSource::kTimeout);

  const auto start = Clock::now();
  EXPECT_EQ(source.readByte(60), ByteSource::kTimeout);
  EXPECT_GE(elapsedMs(start), 50);

  // Closing the write end does not discard what is buffered: the 'z' must come out first, and only
  // then the end.
  pipe.put("z");
  pipe.closeWrite();
  EXPECT_EQ(source.readByte(60), 'z');
  EXPECT_EQ(source.readByte(-1), ByteSource::kEnd);
  EXPECT_EQ(source.readByte(-1), ByteSource::kEnd);  // and stays ended
}

TEST(FdByteSourceTest, AClosedDescriptorIsTheEndOfInput) {
  // Opening and closing yields a number that was valid a moment ago and has not been handed out
  // again. Waiting without limit (-1) shows that the error is not taken for silence.
  int fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  ::close(fd);
  FdByteSource source(fd);
  EXPECT_EQ(source.readByte(-1), ByteSource::kEnd);
}

TEST(FdByteSourceTest, BlocksUntilAByteComes) {
  Pipe pipe;
  FdByteSource source(pipe.readEnd());
  std::thread typist([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    pipe.put("k");
  });
  // The typist may already be asleep when the clock starts, so the measured wait can be shorter
  // than its 80 ms; hence the bound of 60.
  const auto start = Clock::now();
  EXPECT_EQ(source.readByte(-1), 'k');
  EXPECT_GE(elapsedMs(start), 60);
  typist.join();
}

// The handler runs for SIGUSR1 but records SIGTERM, so the test sees the ending of a terminated
// run without its process being killed.
void markTerminated(int) { gPendingSignal = SIGTERM; }

TEST(FdByteSourceTest, ATerminatingSignalEndsTheWait) {
  struct sigaction action = {};
  struct sigaction old = {};
  action.sa_handler = markTerminated;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART, as the terminal session installs it
  ASSERT_EQ(sigaction(SIGUSR1, &action, &old), 0);

  Pipe pipe;
  FdByteSource source(pipe.readEnd());
  // The signal is aimed at this thread, the one blocked in readByte. One sent to the process could
  // be delivered to the sender instead and would not interrupt the wait.
  const pthread_t reader = pthread_self();
  std::thread sender([reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    pthread_kill(reader, SIGUSR1);
  });
  // Stays 0 if readByte returns instead of throwing, which the check at the end then catches.
  int status = 0;
  try {
    source.readByte(-1);
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  sender.join();
  // Left set, the pending signal would reach the tests that run later in this process.
  gPendingSignal = 0;
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_EQ(status, 128 + SIGTERM);
}

TEST(FdOutputTest, WritesEverythingToAPipeThatIsSlowToRead) {
  // Far more than a pipe holds, to a reader that is slow to start and sets
  // the pipe non-blocking on the way: every byte must arrive, in order.
  Pipe pipe;
  std::string bytes;
  for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
  // A full pipe now answers EAGAIN instead of blocking, so write has to wait for room itself. The
  // flags already set are kept.
  ASSERT_EQ(fcntl(pipe.writeEnd(), F_SETFL, fcntl(pipe.writeEnd(), F_GETFL) | O_NONBLOCK), 0);
  std::string received;
  std::thread drain([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    char chunk[4096];
    ssize_t n;
    while ((n = ::read(pipe.readEnd(), chunk, sizeof chunk)) > 0) received.append(chunk, n);
  });
  FdOutput out(pipe.writeEnd());
  out.write(bytes);
  // The drain thread's read returns 0 only once the write end is closed; joining before that would
  // hang.
  pipe.closeWrite();
  drain.join();
  EXPECT_EQ(received.size(), bytes.size());
  // Compared as a truth value, so a failure does not print 300000 characters twice.
  EXPECT_TRUE(received == bytes);
  EXPECT_FALSE(out.failed());
}

// Standard error for the length of a test, read back from a file.
class CapturedStandardError {
 public:
  CapturedStandardError() {
    std::fflush(stderr);
    saved_ = dup(2);
    char name[] = "/tmp/korvel-stderr-XXXXXX";
    file_ = mkstemp(name);
    // The name goes at once; the open descriptor keeps the file alive, and nothing is left behind
    // if the test dies.
    unlink(name);
    dup2(file_, 2);
  }
  ~CapturedStandardError() {
    dup2(saved_, 2);
    ::close(saved_);
    ::close(file_);
  }
  std::string text() const {
    std::string all;
    char chunk[512];
    ssize_t n;
    off_t at = 0;
    // Descriptor 2 is a duplicate of file_ and shares its offset. A plain read would start where
    // the last message ended and move the place of the next one; pread with its own position does
    // neither.
    while ((n = pread(file_, chunk, sizeof chunk, at)) > 0) {
      all.append(chunk, static_cast<size_t>(n));
      at += n;
    }
    return all;
  }

 private:
  int saved_ = -1;
  int file_ = -1;
};

TEST(FdOutputTest, AFileOrPipeThatTakesNoMoreEndsTheRunSayingWhy) {
  // By default SIGPIPE would kill the test process; ignored, the write fails with EPIPE and can be
  // reported.
  auto previous = signal(SIGPIPE, SIG_IGN);
  struct Case {
    const char* what;
    const char* cause;
  };
  for (const Case& c : {Case{"a full disk", "No space left on device"},
                        Case{"a pipe whose reader has gone", "Broken pipe"}}) {
    SCOPED_TRACE(c.what);
    int fd = -1;
    Pipe gone;
    if (std::string(c.cause) == "Broken pipe") {
      gone.closeRead();
      fd = gone.writeEnd();
    } else {
      fd = ::open("/dev/full", O_WRONLY);
      struct stat device = {};
      if (fd < 0 || fstat(fd, &device) != 0 || !S_ISCHR(device.st_mode)) {
        if (fd >= 0) ::close(fd);
        continue;  // no full device on this machine
      }
    }
    CapturedStandardError messages;
    FdOutput out(fd);
    int status = -1;
    try {
      out.write("a row of the transcript\n");
    } catch (const ProgramEnd& end) {
      status = end.status;
    }
    EXPECT_EQ(status, kExitAborted);
    EXPECT_TRUE(out.failed());
    // Said once, whatever is written after it.
    EXPECT_NO_THROW(out.write("more\n"));
    // One line exactly, although two writes were made: the second printed nothing.
    EXPECT_EQ(messages.text(),
              std::string("korvel: cannot write the standard output: ") + c.cause + "\n");
    // The pipe's end belongs to `gone`, which closes it; only the device opened here is closed by
    // hand.
    if (std::string(c.cause) != "Broken pipe") ::close(fd);
  }
  signal(SIGPIPE, previous);
}

// A pseudo-terminal whose other end reads nothing unless asked.
class PseudoTerminal {
 public:
  PseudoTerminal() {
    // O_NOCTTY keeps the terminal from becoming the controlling one of the test process. The other
    // side can be opened only after grantpt and unlockpt.
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    grantpt(master_);
    unlockpt(master_);
    slave_ = ::open(ptsname(master_), O_RDWR | O_NOCTTY);
    EXPECT_GE(slave_, 0);
  }
  ~PseudoTerminal() {
    ::close(slave_);
    ::close(master_);
  }
  int master() const { return master_; }
  int slave() const { return slave_; }
  // Reads until nothing has come for 100 ms and returns the number of bytes.
  size_t drain() {
    size_t got = 0;
    char chunk[4096];
    for (;;) {
      struct pollfd watch = {master_, POLLIN, 0};
      if (poll(&watch, 1, 100) <= 0) return got;
      const ssize_t n = ::read(master_, chunk, sizeof chunk);
      if (n <= 0) return got;
      got += static_cast<size_t>(n);
    }
  }

 private:
  int master_ = -1;
  int slave_ = -1;
};

TEST(FdOutputTest, ATerminalIsWrittenThroughADescriptionOfItsOwn) {
  // The terminal's other end reads nothing: tryWrite takes what fits and
  // returns at once, and the description that the shell shares is never
  // made non-blocking, not even while the write is under way.
  PseudoTerminal pty;
  const int flags = fcntl(pty.slave(), F_GETFL);
  ASSERT_EQ(flags & O_NONBLOCK, 0);
  FdOutput out(pty.slave());
  const std::string bytes(300000, 'k');
  std::atomic<bool> writing{true};
  std::atomic<int> flagsSeen{flags};
  // Reads the shared flags over and over during the writes. A differing value is stored and not
  // overwritten by the normal one, so even a brief change remains visible.
  std::thread watcher([&] {
    while (writing) {
      const int now = fcntl(pty.slave(), F_GETFL);
      if (now != flags) flagsSeen = now;
    }
  });
  const auto start = Clock::now();
  size_t taken = 0;
  // After the first rounds have filled the terminal the others must take nothing, so the sum of
  // 200 rounds stays below one copy of the text. A write that blocked would never get through the
  // loop.
  for (int round = 0; round < 200; ++round) taken += out.tryWrite(bytes);
  writing = false;
  watcher.join();
  EXPECT_LT(elapsedMs(start), 2000);
  EXPECT_GT(taken, 0u);
  EXPECT_LT(taken, bytes.size());  // a terminal holds far less
  EXPECT_EQ(flagsSeen.load(), flags);
  EXPECT_EQ(fcntl(pty.slave(), F_GETFL), flags);
  // Once the other end has read, bytes go again.
  EXPECT_GT(pty.drain(), 0u);
  EXPECT_TRUE(out.waitWritable(0));
  EXPECT_GT(out.tryWrite(bytes), 0u);
}

}  // namespace
}  // namespace korvel
