#pragma once
// SIGINT, SIGTERM and SIGHUP (the terminal closed) as a request to stop: the handler only notes the signal, and the command
// checks stopSignal() between records, cleans up and exits 128 + the signal. A blocking read of
// the main thread is interrupted by the signal (no SA_RESTART); threads started inside a
// SignalsBlocked scope never take the signal, so that it reaches the main thread. A second signal
// of the same kind ends the process at once.

namespace marrowby::host {

// Installs the handlers for SIGINT, SIGTERM and SIGHUP (unless SIGHUP is ignored, as nohup
// leaves it), and ignores SIGPIPE, so that writing to a closed
// pipe is an error the command reports instead of a silent end.
void installStopSignals();
// The signal received (SIGINT, SIGTERM or SIGHUP), or 0.
int stopSignal();
// "SIGINT", "SIGTERM" or "SIGHUP".
const char* signalName(int signal);

// Blocks SIGINT, SIGTERM and SIGHUP in the calling thread for its lifetime, so that threads started
// meanwhile inherit the blocked mask; restores the mask on destruction.
class SignalsBlocked {
 public:
  SignalsBlocked();
  ~SignalsBlocked();
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  unsigned long long saved_[16];  // room for a sigset_t
};

}  // namespace marrowby::host
