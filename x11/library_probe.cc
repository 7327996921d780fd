/*
 * library_probe.cc --
 *
 *	Finds a shared library as the dynamic loader would and reads its
 *	dynamic symbol table from the file, without loading it. On systems
 *	whose loader cannot be followed this way the answer is Unknown.
 */

#include "library_probe.h"

#ifdef __GLIBC__

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

/*
 * A file read piece by piece for the length of a probe. It is read, not
 * mapped: a probe looks at a few hundred bytes of a library of megabytes,
 * and mapping it, faulting its pages in and unmapping it again costs far
 * more than the reads, most of all on virtual machines.
 */
class ProbeFile {
public:
    explicit ProbeFile(const char *path)
	: fd_(open(path, O_RDONLY | O_CLOEXEC))
    {
	struct stat st;
	if (fd_ >= 0 && fstat(fd_, &st) == 0 && st.st_size > 0) {
	    size_ = static_cast<uint64_t>(st.st_size);
	}
    }
    ~ProbeFile()
    {
	if (fd_ >= 0) close(fd_);
    }
    ProbeFile(const ProbeFile &) = delete;
    ProbeFile &operator=(const ProbeFile &) = delete;

    bool opened() const { return fd_ >= 0; }
    uint64_t size() const { return size_; }

    /* Reads count objects of T at offset into out; false when they overrun the file. */
    template <typename T>
    bool Read(uint64_t offset, T *out, uint64_t count = 1) const
    {
	if (offset > size_ || count > (size_ - offset) / sizeof(T)) return false;
	auto *bytes = reinterpret_cast<unsigned char *>(out);
	size_t want = count * sizeof(T);
	for (size_t done = 0; done < want;) {
	    ssize_t got = pread(fd_, bytes + done, want - done, static_cast<off_t>(offset + done));
	    if (got < 0 && errno == EINTR) continue;
	    if (got <= 0) return false;
	    done += static_cast<size_t>(got);
	}
	return true;
    }

    /* Reads count objects of T at offset into a vector; false as Read. */
    template <typename T>
    bool ReadAll(uint64_t offset, uint64_t count, std::vector<T> &out) const
    {
	if (offset > size_ || count > (size_ - offset) / sizeof(T)) return false;
	out.resize(count);
	return Read(offset, out.data(), count);
    }

private:
    int fd_;
    uint64_t size_ = 0;
};

/* The ELF header of this library as mapped: the kind of file the loader accepts. */
const ElfW(Ehdr) * OwnHeader()
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&OwnHeader), &info) == 0 || !info.dli_fbase) {
	return nullptr;
    }
    return static_cast<const ElfW(Ehdr) *>(info.dli_fbase);
}

enum class FileKind {
    Missing,
    OtherKind,
    Invalid,
    Usable
};

FileKind KindOf(const ProbeFile &file, const ElfW(Ehdr) & own)
{
    if (!file.opened()) return FileKind::Missing;
    ElfW(Ehdr) eh;
    if (!file.Read(0, &eh) || std::memcmp(eh.e_ident, ELFMAG, SELFMAG) != 0) {
	return FileKind::Invalid;
    }
    if (eh.e_ident[EI_CLASS] != own.e_ident[EI_CLASS]
	    || eh.e_ident[EI_DATA] != own.e_ident[EI_DATA] || eh.e_machine != own.e_machine) {
	return FileKind::OtherKind;
    }
    return FileKind::Usable;
}

/*
 * Where a file keeps its dynamic symbol table, the table's names and its
 * GNU hash table when it has one; the entries are read as they are needed.
 */
struct DynamicSymbols {
    const ProbeFile *file = nullptr;
    uint64_t symsOffset = 0;
    uint64_t count = 0;
    uint64_t namesOffset = 0;
    uint64_t namesSize = 0;
    uint64_t hashOffset = 0;
    uint64_t hashWords = 0; /* Words of .gnu.hash; none without one. */

    /* Whether entry index is defined under name; false when it cannot be read. */
    bool Defines(uint64_t index, const char *name) const
    {
	ElfW(Sym) sym;
	if (!file->Read(symsOffset + index * sizeof sym, &sym) || sym.st_shndx == SHN_UNDEF) {
	    return false;
	}
	/* The name and its terminating zero, within the names. */
	size_t length = std::strlen(name) + 1;
	if (sym.st_name >= namesSize || length > namesSize - sym.st_name) return false;
	std::vector<char> own(length);
	return file->Read(namesOffset + sym.st_name, own.data(), length)
		&& std::memcmp(own.data(), name, length) == 0;
    }
    bool HashWord(uint64_t index, uint32_t &word) const
    {
	return index < hashWords && file->Read(hashOffset + index * 4, &word);
    }
};

/* Finds the tables through the section headers; false when they are unusable. */
bool ReadDynamicSymbols(const ProbeFile &file, DynamicSymbols &out)
{
    ElfW(Ehdr) eh;
    std::vector<ElfW(Shdr)> sections;
    if (!file.Read(0, &eh) || eh.e_shentsize != sizeof(ElfW(Shdr))
	    || !file.ReadAll(eh.e_shoff, eh.e_shnum, sections)) {
	return false;
    }
    unsigned dynsymIndex = eh.e_shnum;
    for (unsigned i = 0; i < eh.e_shnum; i++) {
	if (sections[i].sh_type == SHT_DYNSYM && dynsymIndex == eh.e_shnum) dynsymIndex = i;
    }
    if (dynsymIndex == eh.e_shnum || sections[dynsymIndex].sh_link >= eh.e_shnum) return false;
    const ElfW(Shdr) &dynsym = sections[dynsymIndex];
    const ElfW(Shdr) &strtab = sections[dynsym.sh_link];
    out.file = &file;
    out.count = dynsym.sh_size / sizeof(ElfW(Sym));
    out.symsOffset = dynsym.sh_offset;
    out.namesOffset = strtab.sh_offset;
    out.namesSize = strtab.sh_size;
    char last;
    if (dynsym.sh_offset > file.size()
	    || out.count > (file.size() - dynsym.sh_offset) / sizeof(ElfW(Sym))
	    || strtab.sh_size == 0 || !file.Read(strtab.sh_offset + strtab.sh_size - 1, &last)
	    || last != '\0') {
	return false;
    }
    for (unsigned i = 0; i < eh.e_shnum; i++) {
	const ElfW(Shdr) &hash = sections[i];
	if (hash.sh_type == SHT_GNU_HASH && hash.sh_link == dynsymIndex) {
	    bool fits = hash.sh_offset <= file.size()
		    && hash.sh_size / 4 <= (file.size() - hash.sh_offset) / 4;
	    out.hashOffset = hash.sh_offset;
	    out.hashWords = fits ? hash.sh_size / 4 : 0;
	    break;
	}
    }
    return true;
}

/* Every defined symbol is checked against every name: for files without a hash table. */
bool ScanDefinesAll(const DynamicSymbols &table, std::span<const char *const> symbols)
{
    size_t found = 0;
    std::vector<bool> seen(symbols.size());
    for (uint64_t s = 0; s < table.count && found < symbols.size(); s++) {
	for (size_t k = 0; k < symbols.size(); k++) {
	    if (!seen[k] && table.Defines(s, symbols[k])) {
		seen[k] = true;
		found++;
	    }
	}
    }
    return found == symbols.size();
}

/*
 * Looks one name up through the GNU hash table, as the loader does: only
 * the words of the table and the few entries on the name's chain are read,
 * not the whole symbol table. Every index is checked against the file.
 */
bool HashDefines(const DynamicSymbols &table, const char *name)
{
    uint32_t header[4];
    if (table.hashWords < 4 || !table.file->Read(table.hashOffset, header, 4)) return false;
    uint32_t bucketCount = header[0], symOffset = header[1], bloomSize = header[2],
	     shift = header[3];
    constexpr uint32_t kBits = sizeof(ElfW(Addr)) * 8;
    uint64_t bloomWords = uint64_t{bloomSize} * (sizeof(ElfW(Addr)) / 4);
    if (bucketCount == 0 || bloomSize == 0 || 4 + bloomWords + bucketCount > table.hashWords) {
	return false;
    }
    uint32_t h = 5381;
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(name); *c; c++) {
	h = h * 33 + *c;
    }
    ElfW(Addr) bloom;
    uint64_t bloomAt = 4 + (h / kBits % bloomSize) * (sizeof(ElfW(Addr)) / 4);
    if (!table.file->Read(table.hashOffset + bloomAt * 4, &bloom)) return false;
    ElfW(Addr) mask = (ElfW(Addr){1} << (h % kBits)) | (ElfW(Addr){1} << ((h >> shift) % kBits));
    if ((bloom & mask) != mask) return false;
    uint64_t buckets = 4 + bloomWords;
    uint64_t chain = buckets + bucketCount;
    uint32_t index;
    if (!table.HashWord(buckets + h % bucketCount, index)) return false;
    for (; index >= symOffset && index < table.count; index++) {
	uint32_t other;
	if (!table.HashWord(chain + (index - symOffset), other)) return false;
	if ((other | 1) == (h | 1) && table.Defines(index, name)) return true;
	if (other & 1) break;
    }
    return false;
}

/* Whether the file's dynamic symbol table defines every name; Unknown without one. */
ZqProbeResult DefinesAll(const ProbeFile &file, std::span<const char *const> symbols)
{
    DynamicSymbols table;
    if (!ReadDynamicSymbols(file, table)) return ZqProbeResult::Unknown;
    bool all = true;
    if (table.hashWords > 0) {
	for (const char *symbol : symbols) {
	    all = all && HashDefines(table, symbol);
	}
    } else {
	all = ScanDefinesAll(table, symbols);
    }
    return all ? ZqProbeResult::Present : ZqProbeResult::Lacking;
}

/* The directories a dlopen from this library searches, each with its origin flags. */
bool SearchPath(std::vector<std::pair<std::string, unsigned>> &dirs)
{
    Dl_info info;
    if (dladdr(reinterpret_cast<void *>(&SearchPath), &info) == 0 || !info.dli_fname) {
	return false;
    }
    /* Linked into a program rather than a shared library: the program's paths. */
    void *self = dlopen(info.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (!self) self = dlopen(nullptr, RTLD_LAZY);
    if (!self) return false;
    Dl_serinfo size;
    bool ok = dlinfo(self, RTLD_DI_SERINFOSIZE, &size) == 0;
    std::vector<unsigned char> buffer(ok ? size.dls_size : 0);
    auto *paths = reinterpret_cast<Dl_serinfo *>(buffer.data());
    if (ok) {
	*paths = size;
	ok = dlinfo(self, RTLD_DI_SERINFO, paths) == 0;
    }
    dlclose(self);
    for (unsigned i = 0; ok && i < paths->dls_cnt; i++) {
	dirs.emplace_back(paths->dls_serpath[i].dls_name, paths->dls_serpath[i].dls_flags);
    }
    return ok;
}

/* The loader cache's paths for soname, in its order; false when it cannot be read. */
bool CachedPaths(const char *soname, std::vector<std::string> &paths)
{
    static const char kNew[] = "glibc-ld.so.cache1.1";
    static const char kOld[] = "ld.so-1.7.0";
    constexpr size_t kNewHeader = 48, kNewEntry = 24, kOldHeader = 16, kOldEntry = 12;
    ProbeFile file("/etc/ld.so.cache");
    if (!file.opened()) return true; /* No cache: the loader skips this step too. */
    std::vector<unsigned char> cache;
    if (!file.ReadAll(0, file.size(), cache)) return false;
    /* count bytes at offset, or null when they overrun the cache. */
    auto at = [&cache](uint64_t offset, uint64_t count) -> const unsigned char * {
	return offset <= cache.size() && count <= cache.size() - offset ? cache.data() + offset
									: nullptr;
    };
    uint64_t base = 0;
    if (cache.size() >= kOldHeader && std::memcmp(cache.data(), kOld, sizeof kOld - 1) == 0) {
	uint32_t oldCount;
	std::memcpy(&oldCount, cache.data() + 12, 4);
	base = (kOldHeader + uint64_t{oldCount} * kOldEntry + 7) & ~uint64_t{7};
    }
    const auto *header = at(base, kNewHeader);
    if (!header || std::memcmp(header, kNew, sizeof kNew - 1) != 0) return false;
    uint32_t count;
    std::memcpy(&count, header + 20, 4);
    const auto *entries = at(base + kNewHeader, uint64_t{count} * kNewEntry);
    if (!entries) return false;
    const char *strings = reinterpret_cast<const char *>(cache.data() + base);
    uint64_t room = cache.size() - base;
    for (uint32_t i = 0; i < count; i++) {
	uint32_t key, value;
	std::memcpy(&key, entries + i * kNewEntry + 4, 4);
	std::memcpy(&value, entries + i * kNewEntry + 8, 4);
	if (key >= room || value >= room || strnlen(strings + key, room - key) == room - key
		|| strnlen(strings + value, room - value) == room - value) {
	    return false;
	}
	if (std::strcmp(strings + key, soname) == 0) paths.emplace_back(strings + value);
    }
    return true;
}

/* What the first usable file among candidates says, or Missing when none exists. */
FileKind Decide(const std::string &path, const ElfW(Ehdr) & own,
	std::span<const char *const> symbols, ZqProbeResult &result)
{
    ProbeFile file(path.c_str());
    FileKind kind = KindOf(file, own);
    if (kind == FileKind::Invalid) result = ZqProbeResult::Missing;
    if (kind == FileKind::Usable) result = DefinesAll(file, symbols);
    return kind;
}

/* Whether a library of that file name is already in the process. */
bool Loaded(const char *soname)
{
    return dl_iterate_phdr([](dl_phdr_info *info, size_t, void *data) {
	const char *slash = info->dlpi_name ? std::strrchr(info->dlpi_name, '/') : nullptr;
	return slash && std::strcmp(slash + 1, static_cast<const char *>(data)) == 0 ? 1 : 0;
    },
		   const_cast<char *>(soname))
	    != 0;
}

} // namespace

ZqProbeResult ZqProbeLibrary(const char *soname, std::span<const char *const> symbols)
{
    if (std::strchr(soname, '/')) return ZqProbeResult::Unknown;
    if (Loaded(soname)) {
	void *handle = dlopen(soname, RTLD_LAZY | RTLD_NOLOAD);
	if (!handle) return ZqProbeResult::Unknown;
	bool all = true;
	for (const char *symbol : symbols) {
	    all = all && dlsym(handle, symbol) != nullptr;
	}
	dlclose(handle);
	return all ? ZqProbeResult::Present : ZqProbeResult::Lacking;
    }
    const ElfW(Ehdr) *own = OwnHeader();
    std::vector<std::pair<std::string, unsigned>> dirs;
    if (!own || !SearchPath(dirs)) return ZqProbeResult::Unknown;

    /* Directories of the environment and run paths come first, the cache
     * before the system directories. */
    std::vector<std::string> candidates;
    bool cacheDone = false;
    for (const auto &[dir, flags] : dirs) {
	if ((flags & LA_SER_DEFAULT) && !cacheDone) {
	    if (!CachedPaths(soname, candidates)) return ZqProbeResult::Unknown;
	    cacheDone = true;
	}
	candidates.push_back(dir + (dir.ends_with('/') ? "" : "/") + soname);
    }
    ZqProbeResult result = ZqProbeResult::Missing;
    for (const std::string &path : candidates) {
	FileKind kind = Decide(path, *own, symbols, result);
	if (kind == FileKind::Usable || kind == FileKind::Invalid) return result;
    }
    return ZqProbeResult::Missing;
}

#else

ZqProbeResult ZqProbeLibrary(const char *, std::span<const char *const>)
{
    return ZqProbeResult::Unknown;
}

#endif
