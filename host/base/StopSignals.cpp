#include "host/base/StopSignals.h"

#include <pthread.h>
#include <signal.h>

#include <cstring>

namespace marrowby::host {

namespace {

volatile sig_atomic_t received = 0;

extern "C" void noteSignal(int signal) { received = signal; }

sigset_t stopSet() {
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, SIGINT);
  sigaddset(&set, SIGTERM);
  sigaddset(&set, SIGHUP);
  return set;
}

static_assert(sizeof(sigset_t) <= sizeof(unsigned long long[16]), "sigset_t fits the saved mask");

}  // namespace

void installStopSignals() {
  struct sigaction action {};
  action.sa_handler = &noteSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESETHAND;  // no SA_RESTART: a blocked read returns
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  // A run started under nohup keeps SIGHUP ignored, as it was asked to.
  struct sigaction hangup {};
  if (sigaction(SIGHUP, nullptr, &hangup) == 0 && hangup.sa_handler != SIG_IGN) sigaction(SIGHUP, &action, nullptr);
  signal(SIGPIPE, SIG_IGN);
}

int stopSignal() { return received; }

const char* signalName(int signal) {
  switch (signal) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
    case SIGHUP: return "SIGHUP";
    default: return "a signal";
  }
}

SignalsBlocked::SignalsBlocked() {
  const sigset_t set = stopSet();
  sigset_t saved;
  pthread_sigmask(SIG_BLOCK, &set, &saved);
  std::memcpy(saved_, &saved, sizeof saved);
}

SignalsBlocked::~SignalsBlocked() {
  sigset_t saved;
  std::memcpy(&saved, saved_, sizeof saved);
  pthread_sigmask(SIG_SETMASK, &saved, nullptr);
}

}  // namespace marrowby::host
