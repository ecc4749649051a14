// The kernel id of the calling thread, asked once per thread and again in a forked child.
#include "kernel/standin.h"

#include <pthread.h>
#include <unistd.h>

namespace standin {
namespace {

// 0 until the thread first asks. A forked child is a new process whose one thread has a new
// id, so the child forgets the id it inherited from the thread that forked.
thread_local uint32_t t_threadId = 0;

void ForgetInChild() {
    t_threadId = 0;
}

int RegisterForgetting() {
    return pthread_atfork(nullptr, nullptr, &ForgetInChild);
}

}  // namespace

uint32_t CurrentThreadId() {
    static const int registered = RegisterForgetting();
    (void)registered;
    if (t_threadId == 0) t_threadId = static_cast<uint32_t>(gettid());
    return t_threadId;
}

}  // namespace standin
