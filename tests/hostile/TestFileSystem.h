#pragma once

// The file systems an export may write to, each fresh and of a given size:
// ext4 (an image on a loop device), tmpfs, and the USB sticks' FAT and exFAT
// as images mounted through FUSE (fusefat, exfat-fuse). Where one cannot be had here,
// mounted() is false and whyNot() says why, for the test's skip message.

#include "CommandOutput.h"
#include "TempDir.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>

namespace quarnel::test {

enum class FileSystemKind { Ext4, Tmpfs, Fat, Exfat };

inline const char* nameOf(FileSystemKind kind) {
    switch (kind) {
    case FileSystemKind::Ext4: return "ext4";
    case FileSystemKind::Tmpfs: return "tmpfs";
    case FileSystemKind::Fat: return "fat";
    case FileSystemKind::Exfat: return "exfat";
    }
    return "";
}

inline std::ostream& operator<<(std::ostream& os, FileSystemKind kind) {
    return os << nameOf(kind);
}

inline constexpr FileSystemKind AllFileSystems[] = {FileSystemKind::Ext4, FileSystemKind::Tmpfs,
                                                    FileSystemKind::Fat, FileSystemKind::Exfat};

class TestFileSystem {
public:
    explicit TestFileSystem(FileSystemKind kind, std::size_t bytes = 32u << 20) : kind_(kind) {
        ::mkdir(mountPoint().c_str(), 0777);
        switch (kind) {
        case FileSystemKind::Ext4:
            mountImage(bytes, "/usr/sbin/mkfs.ext4 -q", [&](const std::string& image) {
                return "/usr/bin/mount -o loop " + image + " " + mountPoint() +
                       " && /usr/bin/chmod 0777 " + mountPoint() + " && /usr/bin/rmdir " +
                       mountPoint() + "/lost+found";
            });
            break;
        case FileSystemKind::Tmpfs: mountTmpfs(bytes); break;
        case FileSystemKind::Fat:
            mountImage(bytes, "/usr/sbin/mkfs.vfat -F 16 -s 1", [&](const std::string& image) {
                return "/usr/bin/fusefat -o rw+ " + image + " " + mountPoint();
            });
            break;
        case FileSystemKind::Exfat:
            // exfat-fuse run as root wants a block device: the image gets a loop device.
            mountImage(bytes, "/usr/sbin/mkfs.exfat", [&](const std::string& image) {
                CommandResult loop = runCommand("/usr/sbin/losetup -f --show " + image);
                if (loop.status != 0) return "echo '" + loop.output + "'; false";
                loop_ = loop.output.substr(0, loop.output.find('\n'));
                return "/usr/sbin/mount.exfat-fuse " + loop_ + " " + mountPoint();
            });
            break;
        }
    }
    ~TestFileSystem() {
        if (mounted_) ::umount2(mountPoint().c_str(), MNT_DETACH);
        if (!loop_.empty()) runCommand("/usr/sbin/losetup -d " + loop_);
    }
    TestFileSystem(const TestFileSystem&) = delete;
    TestFileSystem& operator=(const TestFileSystem&) = delete;

    bool mounted() const { return mounted_; }
    const std::string& whyNot() const { return whyNot_; }
    FileSystemKind kind() const { return kind_; }
    std::string path() const { return mountPoint(); }
    std::string file(const std::string& name) const { return mountPoint() + "/" + name; }

private:
    std::string mountPoint() const { return dir_.file("mnt"); }

    void mountTmpfs(std::size_t bytes) {
        std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
        mounted_ = ::mount("tmpfs", mountPoint().c_str(), "tmpfs", MS_NOSUID | MS_NODEV,
                           options.c_str()) == 0;
        if (!mounted_) whyNot_ = std::string("tmpfs nicht einhängbar: ") + std::strerror(errno);
    }

    template <class MountCommand>
    void mountImage(std::size_t bytes, const std::string& mkfs, MountCommand mountCommand) {
        if (kind_ != FileSystemKind::Ext4 && ::access("/dev/fuse", R_OK | W_OK) != 0) {
            whyNot_ = "kein /dev/fuse";
            return;
        }
        std::string image = dir_.file("stick.img");
        CommandResult made = runCommand("/usr/bin/truncate -s " + std::to_string(bytes) + " " +
                                        image + " && " + mkfs + " " + image);
        if (made.status != 0) {
            whyNot_ = "kein Abbild: " + made.output;
            return;
        }
        CommandResult mount = runCommand(mountCommand(image));
        mounted_ = mount.status == 0;
        if (!mounted_) whyNot_ = std::string(nameOf(kind_)) + " nicht einhängbar: " + mount.output;
    }

    FileSystemKind kind_;
    TempDir dir_;
    bool mounted_ = false;
    std::string whyNot_;
    std::string loop_;
};

} // namespace quarnel::test
