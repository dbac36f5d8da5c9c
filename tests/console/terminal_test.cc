/*
 * Checks reading and writing of bytes on real file descriptors, so that timeouts, end of input,
 * signals and full buffers come from the kernel. Most tests make a pipe, hand one end to the
 * object under test and play the other end themselves, at times from a second thread that sleeps
 * first so that the call is already waiting. Time bounds are loose on purpose. The signal test
 * changes process-wide state and puts it back before its final check.
 */
#include "console/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pthread.h>
#include <signal.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <string>
#include <thread>

#include "console/ending.h"

namespace korvel {
namespace {

using Clock = std::chrono::steady_clock;

long elapsedMs(Clock::time_point since) {
  return static_cast<long>(
      std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - since).count());
}

// Owns both ends. A closed end is set to -1, so a test can close one early and the destructor does
// not close that number again, when it might belong to another descriptor.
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
    // A fatal assertion leaves only put(); the calling test goes on with the failure recorded.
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
  pipe.put("a\xe9");
  EXPECT_EQ(source.readByte(0), 'a');
  EXPECT_EQ(source.readByte(-1), 0xE9);  // bytes above 127 are not sign-extended
  EXPECT_EQ(source.readByte(0), ByteSource::kTimeout);

  const auto start = Clock::now();
  EXPECT_EQ(source.readByte(60), ByteSource::kTimeout);
  EXPECT_GE(elapsedMs(start), 50);

  pipe.put("z");
  // The byte is still in the pipe when its writer closes, so it must be delivered before the end
  // is reported.
  pipe.closeWrite();
  EXPECT_EQ(source.readByte(60), 'z');
  EXPECT_EQ(source.readByte(-1), ByteSource::kEnd);
  EXPECT_EQ(source.readByte(-1), ByteSource::kEnd);  // and stays ended
}

TEST(FdByteSourceTest, AClosedDescriptorIsTheEndOfInput) {
  int fd = ::open("/dev/null", O_RDONLY);
  ASSERT_GE(fd, 0);
  ::close(fd);
  // fd keeps its old number after the close, so the source gets a plausible descriptor that fails
  // when used, not a -1.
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
  const auto start = Clock::now();
  EXPECT_EQ(source.readByte(-1), 'k');
  // The typist's 80 ms may begin before start is taken, hence the lower bound of 60.
  EXPECT_GE(elapsedMs(start), 60);
  typist.join();
}

// Stores SIGTERM although SIGUSR1 is what arrives, so the expected status, 128 + 15 = 143, can
// only come from the stored value.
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
  // Taken here because inside the lambda pthread_self() would name the sender. The signal has to
  // hit the thread that waits in readByte.
  const pthread_t reader = pthread_self();
  std::thread sender([reader] {
    std::this_thread::sleep_for(std::chrono::milliseconds(80));
    pthread_kill(reader, SIGUSR1);
  });
  int status = 0;
  try {
    source.readByte(-1);
  } catch (const ProgramEnd& end) {
    status = end.status;
  }
  sender.join();
  gPendingSignal = 0;
  sigaction(SIGUSR1, &old, nullptr);
  EXPECT_EQ(status, 128 + SIGTERM);
}

TEST(FdOutputTest, WritesEverythingAndGivesUpWhenTheReaderHasGone) {
  // Far more than a pipe holds, to a reader that is slow to start and sets
  // the pipe non-blocking on the way: every byte must arrive, in order.
  Pipe pipe;
  std::string bytes;
  // The 26-letter cycle exposes misplaced data: 4096 is not a multiple of 26, so moving a chunk of
  // that size shifts the letters.
  for (int i = 0; i < 300000; ++i) bytes.push_back(static_cast<char>('a' + i % 26));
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
  // drain stops only when read returns 0, which needs the write end closed; joining first would
  // hang.
  pipe.closeWrite();
  drain.join();
  EXPECT_EQ(received.size(), bytes.size());
  EXPECT_TRUE(received == bytes);

  // The other end closed: the write returns (EPIPE) instead of failing or
  // waiting.
  auto previous = signal(SIGPIPE, SIG_IGN);
  Pipe gone;
  // With no reader and SIGPIPE ignored, a write fails with EPIPE instead of killing the process.
  gone.closeRead();
  FdOutput lost(gone.writeEnd());
  const auto start = Clock::now();
  lost.write(bytes);
  EXPECT_LT(elapsedMs(start), 1000);
  signal(SIGPIPE, previous);
}

TEST(FdOutputTest, TryWriteTakesWhatGoesWithoutWaitingAndLeavesTheFlagsAsFound) {
  Pipe pipe;
  const int flags = fcntl(pipe.writeEnd(), F_GETFL);
  // The pipe must start out blocking, or the test would not show that tryWrite avoids the wait by
  // itself.
  ASSERT_EQ(flags & O_NONBLOCK, 0);
  FdOutput out(pipe.writeEnd());
  const std::string bytes(300000, 'k');
  const auto start = Clock::now();
  const size_t taken = out.tryWrite(bytes);
  EXPECT_LT(elapsedMs(start), 1000);
  EXPECT_GT(taken, 0u);
  EXPECT_LT(taken, bytes.size());  // a pipe holds far less
  EXPECT_EQ(fcntl(pipe.writeEnd(), F_GETFL), flags);
  EXPECT_EQ(out.tryWrite(bytes), 0u);  // full: nothing goes
  EXPECT_FALSE(out.waitWritable(30));
  // Once the reader has taken some, bytes go again.
  std::string received(taken, '\0');
  size_t got = 0;
  // A read may return less than asked. The loop never asks for more than was written, so it
  // empties the pipe without blocking.
  while (got < taken) {
    const ssize_t n = ::read(pipe.readEnd(), received.data() + got, taken - got);
    ASSERT_GT(n, 0);
    got += static_cast<size_t>(n);
  }
  EXPECT_TRUE(out.waitWritable(0));
  EXPECT_GT(out.tryWrite(bytes), 0u);
  EXPECT_EQ(fcntl(pipe.writeEnd(), F_GETFL), flags);
}

}  // namespace
}  // namespace korvel
