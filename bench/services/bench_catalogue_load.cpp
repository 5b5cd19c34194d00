// What the service catalogue costs the module at load: time and resident memory.
//
// Each measurement runs in a fresh child process (fork), so nothing is warm or already
// mapped:
//   module    dlopen of libkorvo_expedicao.so (its load code registers the catalogue),
//             then dlclose;
//   catalogue only building and registering the catalogue, as the load code does;
// the module without the catalogue is the first minus the second. Qt's own libraries are
// loaded beforehand in both, so only the module's share is counted.
//
// Usage: bench_catalogue_load [MODULE_PATH] [RUNS]
#include "services/catalogue.h"

#include <QCoreApplication>
#include <QWidget>

#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <string>
#include <vector>

namespace {

long residentKiB()
{
    std::ifstream statm("/proc/self/statm");
    long size = 0, resident = 0;
    statm >> size >> resident;
    return resident * (sysconf(_SC_PAGESIZE) / 1024);
}

struct Sample {
    double ms = 0;     // wall clock
    double cpuMs = 0;  // the process's own CPU time: what the load costs, however busy the machine
    long kib = 0;
};

double cpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

template <typename Fn>
Sample inChild(Fn&& fn)
{
    int fds[2];
    if (pipe(fds) != 0)
        std::exit(1);
    const pid_t pid = fork();
    if (pid == 0) {
        close(fds[0]);
        const long before = residentKiB();
        const double c0 = cpuMs();
        const auto t0 = std::chrono::steady_clock::now();
        fn();
        const auto t1 = std::chrono::steady_clock::now();
        Sample s{std::chrono::duration<double, std::milli>(t1 - t0).count(), cpuMs() - c0, residentKiB() - before};
        if (write(fds[1], &s, sizeof s) != sizeof s)
            _exit(1);
        _exit(0);
    }
    close(fds[1]);
    Sample s;
    if (read(fds[0], &s, sizeof s) != sizeof s)
        std::fprintf(stderr, "a measurement failed\n");
    close(fds[0]);
    waitpid(pid, nullptr, 0);
    return s;
}

Sample median(std::vector<Sample> v)
{
    std::sort(v.begin(), v.end(), [](const Sample& a, const Sample& b) { return a.ms < b.ms; });
    Sample m = v[v.size() / 2];
    std::vector<long> k;
    std::vector<double> c;
    for (const Sample& s : v) {
        k.push_back(s.kib);
        c.push_back(s.cpuMs);
    }
    std::sort(k.begin(), k.end());
    std::sort(c.begin(), c.end());
    m.kib = k[k.size() / 2];
    m.cpuMs = c[c.size() / 2];
    return m;
}

}  // namespace

int main(int argc, char** argv)
{
    // By default the module beside this program (both land in the build's bin folder).
    char self[4096] = {};
    const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    std::string beside = n > 0 ? std::string(self, size_t(n)) : std::string();
    beside = beside.substr(0, beside.find_last_of('/') + 1) + "libkorvo_expedicao.so";
    const char* module = argc > 1 ? argv[1] : beside.c_str();
    const int runs = argc > 2 ? std::max(1, std::atoi(argv[2])) : 15;
    {
        // Qt's libraries mapped and initialised before any measurement.
        std::printf("Qt loaded: %s, %s\n", QWidget::staticMetaObject.className(),
                    QCoreApplication::staticMetaObject.className());
    }
    std::vector<Sample> withModule, catalogueOnly;
    for (int i = 0; i < runs; ++i) {
        withModule.push_back(inChild([module] {
            void* h = dlopen(module, RTLD_NOW | RTLD_LOCAL);
            if (!h) {
                std::fprintf(stderr, "%s\n", dlerror());
                _exit(1);
            }
        }));
        catalogueOnly.push_back(inChild([] {
            services::CatalogueSettings s;
            s.ravexHost = s.safeTraceHost = s.pamCardHost = QStringLiteral("bench.invalid");
            services::registerCatalogue(s);
        }));
    }
    const Sample m = median(withModule);
    const Sample c = median(catalogueOnly);
    double load[3] = {};
    getloadavg(load, 3);
    std::printf("runs: %d (medians); load average %.2f\n", runs, load[0]);
    std::printf("                                         wall       CPU    resident\n");
    std::printf("module load with the catalogue:     %8.2f ms %6.2f ms %8ld KiB\n", m.ms, m.cpuMs, m.kib);
    std::printf("catalogue build and registration:   %8.2f ms %6.2f ms %8ld KiB\n", c.ms, c.cpuMs, c.kib);
    std::printf("module load without the catalogue:  %8.2f ms %6.2f ms %8ld KiB\n", m.ms - c.ms, m.cpuMs - c.cpuMs,
                m.kib - c.kib);
    // On a busy machine the wall clock counts other processes' turns; the CPU time does not.
    std::printf("goal for the catalogue: under 20 ms and under 10240 KiB -> wall %s, CPU %s\n",
                c.ms < 20 && c.kib < 10240 ? "met" : "NOT met", c.cpuMs < 20 && c.kib < 10240 ? "met" : "NOT met");
    return 0;
}
