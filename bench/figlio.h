#pragma once
// Work run in a child process, so that its peak memory is its own and a run that never ends
// can be stopped.

#include <QElapsedTimer>

#include <functional>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

struct Figlio {
    double piccoMB = 0; // peak resident memory of the child
    double secondi = 0;
    bool finito = false; // false: killed at the time limit
};

// Runs `lavoro` (nothing: the base a child starts from) in a child, stopped after `limite`
// seconds when not 0.
inline Figlio inUnFiglio(const std::function<void()>& lavoro, unsigned limite = 0) {
    QElapsedTimer orologio;
    orologio.start();
    const pid_t figlio = fork();
    if (figlio == 0) {
        alarm(limite);
        if (lavoro)
            lavoro();
        _exit(0);
    }
    int stato = 0;
    rusage uso{};
    wait4(figlio, &stato, 0, &uso);
    return {static_cast<double>(uso.ru_maxrss) / 1024.0,
            static_cast<double>(orologio.nsecsElapsed()) / 1e9,
            WIFEXITED(stato) && WEXITSTATUS(stato) == 0};
}
