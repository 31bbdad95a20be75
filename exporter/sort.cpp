/*
 * Sorts records by date with an external merge sort. add() packs each record into batch_ and notes
 * its key and offset in entries_; once batch_ reaches the limit, write_batch() sorts the entries
 * and appends the records to file_ as one run. drain() sorts in memory if no run exists; otherwise
 * it writes the last batch, merges groups of runs until few enough are left, and feeds the final
 * merge to the caller. Runs stay in arrival order throughout, which is what keeps records of one
 * day in order.
 */
#include "exporter/sort.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <queue>

#include "ledger/file_safety.hpp"

namespace exporter {

namespace {

// A packed record: its size, the date, the four text lengths, then the texts.
struct Packed {
    std::uint32_t size;
    std::int32_t year;
    std::uint8_t month, day;
    std::uint32_t lengths[4];
};
constexpr std::size_t kPackedHead = sizeof(Packed);
constexpr std::size_t kReadBlock = 16384;

// Makes one number that sorts as the date does: the day takes the low five bits, the month the
// four above. 2024-03-05 gives 2024 * 512 + 3 * 32 + 5 = 1036389.
std::uint32_t key_of(int year, int month, int day) {
    return static_cast<std::uint32_t>(year) * 512u + static_cast<std::uint32_t>(month) * 32u +
           static_cast<std::uint32_t>(day);
}

// The stored size counts the head and the texts, so a reader can step from one record to the next:
// texts of 4, 3, 3 and 4 bytes add 14 to kPackedHead.
void pack(const ledger::RecordView& r, std::string& out) {
    Packed p{};
    p.year = r.year;
    p.month = static_cast<std::uint8_t>(r.month);
    p.day = static_cast<std::uint8_t>(r.day);
    const std::string_view texts[4] = {r.amount, r.person, r.item, r.category};
    std::size_t size = kPackedHead;
    for (int i = 0; i < 4; ++i) {
        p.lengths[i] = static_cast<std::uint32_t>(texts[i].size());
        size += texts[i].size();
    }
    p.size = static_cast<std::uint32_t>(size);
    out.append(reinterpret_cast<const char*>(&p), kPackedHead);
    for (const std::string_view t : texts) out += t;
}

std::uint32_t packed_size(std::string_view bytes) {
    std::uint32_t size;
    std::memcpy(&size, bytes.data(), sizeof size);
    return size;
}

std::uint32_t packed_key(std::string_view bytes) {
    Packed p;
    // Copied out, since a record starts wherever the texts before it ended and may be misaligned
    // for Packed.
    std::memcpy(&p, bytes.data(), kPackedHead);
    return key_of(p.year, p.month, p.day);
}

void unpack(std::string_view bytes, ledger::Record& r) {
    Packed p;
    std::memcpy(&p, bytes.data(), kPackedHead);
    r.year = p.year;
    r.month = p.month;
    r.day = p.day;
    std::size_t at = kPackedHead;
    std::string* texts[4] = {&r.amount, &r.person, &r.item, &r.category};
    for (int i = 0; i < 4; ++i) {
        texts[i]->assign(bytes.data() + at, p.lengths[i]);
        at += p.lengths[i];
    }
}

// The packed records of one run, read in blocks.
class RunReader {
public:
    RunReader(int fd, std::uint64_t begin, std::uint64_t end) : fd_(fd), at_(begin), end_(end) {}

    // The next packed record; false at the end of the run, or with error() set.
    bool next(std::string_view& record) {
        if (!have(kPackedHead)) return false;
        const std::uint32_t size = packed_size(std::string_view(buffer_).substr(pos_));
        // A size below the head would leave pos_ inside the record, and a run that ends within a
        // record is damaged; both become EIO unless a read error is already noted.
        if (size < kPackedHead || !have(size)) {
            if (error_ == 0) error_ = EIO;
            return false;
        }
        // Taken only after both have() calls, which may move the buffer; the view holds until the
        // next call of next().
        record = std::string_view(buffer_).substr(pos_, size);
        pos_ += size;
        return true;
    }
    int error() const { return error_; }

private:
    // At least n bytes after pos_ in the buffer, unless the run ends first.
    bool have(std::size_t n) {
        if (buffer_.size() - pos_ >= n) return true;
        buffer_.erase(0, pos_);
        pos_ = 0;
        while (buffer_.size() < n && at_ < end_) {
            // At least a block, or all that a longer record still lacks, but never past end_,
            // where another run's bytes may begin.
            const std::size_t want =
                static_cast<std::size_t>(std::min<std::uint64_t>(std::max(kReadBlock, n - buffer_.size()), end_ - at_));
            const std::size_t had = buffer_.size();
            buffer_.resize(had + want);
            const ssize_t got = ::pread(fd_, buffer_.data() + had, want, static_cast<off_t>(at_));
            if (got < 0 && errno == EINTR) {
                buffer_.resize(had);
                continue;
            }
            if (got <= 0) {
                buffer_.resize(had);
                error_ = got < 0 ? errno : EIO;
                return false;
            }
            buffer_.resize(had + static_cast<std::size_t>(got));
            at_ += static_cast<std::uint64_t>(got);
        }
        return buffer_.size() >= n;
    }

    int fd_;
    std::uint64_t at_, end_;
    std::string buffer_;
    std::size_t pos_ = 0;
    int error_ = 0;
};

}  // namespace

namespace {

// Why the last temporary file could not be made, naming where it was looked for; empty
// after one was made.
std::string g_no_temporary;

int temporary_file_in(const std::string& dir) {
    int fd = -1;
#ifdef O_TMPFILE
    fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
#endif
    if (fd < 0) {
        std::string name = dir + "/pursexport.XXXXXX";
        fd = ::mkostemp(name.data(), O_CLOEXEC);
        // The open descriptor keeps the file usable without its name, and its space is freed on
        // closing.
        if (fd >= 0) ::unlink(name.c_str());
    }
    return fd;
}

}  // namespace

int temporary_file() {
    const char* dir = std::getenv("TMPDIR");
    const bool named = dir != nullptr && *dir != '\0' && std::string_view(dir) != "/tmp";
    if (named) {
        const int fd = temporary_file_in(dir);
        if (fd >= 0) {
            g_no_temporary.clear();
            return fd;
        }
    }
    const int fd = temporary_file_in("/tmp");  // as other programs do when TMPDIR will not do
    if (fd >= 0) {
        g_no_temporary.clear();
        return fd;
    }
    // Saved first, because building the message may change errno before the caller reads it.
    const int error = errno;
    g_no_temporary = std::string("no temporary file could be made in ") +
                     (named ? "TMPDIR (" + std::string(dir) + ") nor in /tmp" : std::string("/tmp")) + ": " +
                     std::strerror(error);
    errno = error;
    return -1;
}

std::string cannot_hold_text(int error) {
    return "cannot hold the output: " + (g_no_temporary.empty() ? std::string(std::strerror(error)) : g_no_temporary);
}

// With a fan_in of 1 the passes in drain() would never reduce the number of runs, and with 0 they
// would not advance.
RecordSorter::RecordSorter(std::size_t memory_limit, std::size_t fan_in)
    : limit_(memory_limit), fan_in_(std::max<std::size_t>(fan_in, 2)) {}

RecordSorter::~RecordSorter() {
    if (file_ >= 0) ::close(file_);
}

bool RecordSorter::add(const ledger::RecordView& r) {
    entries_.push_back({key_of(r.year, r.month, r.day), static_cast<std::uint32_t>(batch_.size())});
    pack(r, batch_);
    // The limit is checked after the record is in, so a batch can exceed it by part of one record.
    return batch_.size() < limit_ || write_batch();
}

bool RecordSorter::write_batch() {
    // drain() can come here just after add() wrote a full batch; nothing is then left to write.
    if (entries_.empty()) return true;
    if (file_ < 0 && (file_ = temporary_file()) < 0) return false;
    std::stable_sort(entries_.begin(), entries_.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
    std::string sorted;
    sorted.reserve(batch_.size());
    for (const Entry& e : entries_) {
        const std::string_view record = std::string_view(batch_).substr(e.offset);
        sorted.append(record.substr(0, packed_size(record)));
    }
    if (!ledger::write_all_at(file_, sorted, file_size_)) return false;
    runs_.push_back({file_size_, file_size_ + sorted.size()});
    file_size_ += sorted.size();
    batch_.clear();
    entries_.clear();
    return true;
}

// The queue holds one head per unfinished run, and the run just taken from is refilled from its
// reader. The result is true also when each stops the merge, so a caller whose each can fail must
// note that itself.
bool RecordSorter::merge(const std::vector<Run>& runs, const std::function<bool(std::string_view)>& each) {
    std::vector<RunReader> readers;
    readers.reserve(runs.size());
    for (const Run& run : runs) readers.emplace_back(file_, run.begin, run.end);
    // The smallest key first; of equal keys, the earlier run's, which came first.
    using Head = std::pair<std::uint32_t, std::size_t>;
    std::priority_queue<Head, std::vector<Head>, std::greater<Head>> heads;
    std::vector<std::string_view> current(runs.size());
    for (std::size_t i = 0; i < readers.size(); ++i) {
        if (readers[i].next(current[i])) {
            heads.push({packed_key(current[i]), i});
        } else if (readers[i].error() != 0) {
            errno = readers[i].error();
            return false;
        }
    }
    while (!heads.empty()) {
        const std::size_t i = heads.top().second;
        heads.pop();
        // current[i] views the reader's buffer, so it must be used before that reader moves on.
        if (!each(current[i])) return true;
        if (readers[i].next(current[i])) {
            heads.push({packed_key(current[i]), i});
        } else if (readers[i].error() != 0) {
            errno = readers[i].error();
            return false;
        }
    }
    return true;
}

bool RecordSorter::drain(const std::function<bool(const ledger::Record&)>& each) {
    ledger::Record r;
    if (runs_.empty()) {
        // Everything fitted in memory.
        std::stable_sort(entries_.begin(), entries_.end(),
                         [](const Entry& a, const Entry& b) { return a.key < b.key; });
        for (const Entry& e : entries_) {
            unpack(std::string_view(batch_).substr(e.offset), r);
            if (!each(r)) break;
        }
        return true;
    }
    if (!write_batch()) return false;
    // clear() would keep the capacity; swapping with an empty one gives the memory back before the
    // merge needs its buffers.
    std::string().swap(batch_);
    std::vector<Entry>().swap(entries_);
    // Passes of fan_in runs at a time, each group into one longer run, until one pass is left.
    while (runs_.size() > fan_in_) {
        std::vector<Run> longer;
        for (std::size_t first = 0; first < runs_.size(); first += fan_in_) {
            const std::vector<Run> group(
                runs_.begin() + static_cast<std::ptrdiff_t>(first),
                runs_.begin() + static_cast<std::ptrdiff_t>(std::min(first + fan_in_, runs_.size())));
            // The longer run goes after everything written so far, so the runs being read are not
            // overwritten.
            const std::uint64_t begin = file_size_;
            std::string out;
            bool written = true;
            auto write_out = [&] {
                written = ledger::write_all_at(file_, out, file_size_);
                file_size_ += out.size();
                out.clear();
                return written;
            };
            if (!merge(group, [&](std::string_view record) {
                    out.append(record);
                    return out.size() < kReadBlock * 4 || write_out();
                })) {
                return false;
            }
            // merge() gives true after a failed write too, so written is tested before write_out()
            // sets it anew; that call then writes what is left in out.
            if (!written || !write_out()) return false;
            longer.push_back({begin, file_size_});
        }
        runs_ = std::move(longer);
    }
    bool stopped = false;
    return merge(runs_, [&](std::string_view record) {
        unpack(record, r);
        stopped = !each(r);
        return !stopped;
    });
}

}  // namespace exporter
