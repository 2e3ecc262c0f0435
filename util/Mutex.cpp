#include "Mutex.h"

namespace vosk {

Mutex::Mutex() {
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&Handle, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

Mutex::~Mutex() {
    pthread_mutex_destroy(&Handle);
}

void Mutex::Lock() {
    pthread_mutex_lock(&Handle);
}

void Mutex::Unlock() {
    pthread_mutex_unlock(&Handle);
}

} // namespace vosk
