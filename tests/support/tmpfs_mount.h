#pragma once
// A small tmpfs mounted over a test's folder, for faults only a real file system shows: a
// medium that fills up, a medium that is read-only. Mounting needs privileges a test may
// not have; mounted() then says no and the test skips that case (or takes another road).

#include <QFile>
#include <QString>

#include <cerrno>
#include <cstring>
#include <string>

#include <sys/mount.h>

namespace testsupport {

class TmpfsMount {
public:
    // Mounts a tmpfs of `size` (e.g. "160k") on the existing folder `path`.
    TmpfsMount(const QString& path, const char* size) : path_(QFile::encodeName(path))
    {
        const std::string options = std::string("size=") + size + ",mode=0700";
        if (::mount("korvo-test", path_.constData(), "tmpfs", MS_NOSUID | MS_NODEV, options.c_str()) == 0)
            mounted_ = true;
        else
            why_ = std::strerror(errno);
    }
    ~TmpfsMount()
    {
        if (mounted_)
            ::umount2(path_.constData(), MNT_DETACH);
    }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNot() const { return why_; }
    // From here on nobody, root included, may change anything on it.
    bool makeReadOnly()
    {
        return mounted_
               && ::mount(nullptr, path_.constData(), nullptr, MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV, nullptr)
                      == 0;
    }

private:
    QByteArray path_;
    bool mounted_ = false;
    std::string why_;
};

}  // namespace testsupport
