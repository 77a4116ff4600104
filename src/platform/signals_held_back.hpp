// Threads start with their parent's signal mask. While a SignalsHeldBack
// lives, the calling thread has every signal blocked, so that the threads
// it starts meanwhile never take one: interrupts are always handled by the
// thread that owns the files, and the cleanup runs as it does without
// threads. The mask it found comes back when it ends.
#pragma once

#include <csignal>
#include <pthread.h>

namespace quilmar {

class SignalsHeldBack {
  public:
    SignalsHeldBack() {
        sigset_t all;
        sigfillset(&all);
        pthread_sigmask(SIG_SETMASK, &all, &before_);
    }
    ~SignalsHeldBack() { pthread_sigmask(SIG_SETMASK, &before_, nullptr); }
    SignalsHeldBack(const SignalsHeldBack&) = delete;
    SignalsHeldBack& operator=(const SignalsHeldBack&) = delete;

  private:
    sigset_t before_;
};

} // namespace quilmar
