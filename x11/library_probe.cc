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
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

/* A file mapped read-only for the length of a probe. */
class MappedFile {
public:
    explicit MappedFile(const char *path)
    {
	int fd = open(path, O_RDONLY | O_CLOEXEC);
	if (fd < 0) return;
	opened_ = true;
	struct stat st;
	if (fstat(fd, &st) == 0 && st.st_size > 0) {
	    void *data = mmap(nullptr, st.st_size, PROT_READ, MAP_PRIVATE, fd, 0);
	    if (data != MAP_FAILED) {
		data_ = static_cast<const unsigned char *>(data);
		size_ = static_cast<size_t>(st.st_size);
	    }
	}
	close(fd);
    }
    ~MappedFile()
    {
	if (data_) munmap(const_cast<unsigned char *>(data_), size_);
    }
    MappedFile(const MappedFile &) = delete;
    MappedFile &operator=(const MappedFile &) = delete;

    bool opened() const { return opened_; }
    const unsigned char *data() const { return data_; }
    size_t size() const { return size_; }

    /* A pointer to count objects of T at offset, or null when they overrun the file. */
    template <typename T>
    const T *At(uint64_t offset, uint64_t count = 1) const
    {
	if (!data_ || offset > size_ || count > (size_ - offset) / sizeof(T)) return nullptr;
	return reinterpret_cast<const T *>(data_ + offset);
    }

private:
    bool opened_ = false;
    const unsigned char *data_ = nullptr;
    size_t size_ = 0;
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

FileKind KindOf(const MappedFile &file, const ElfW(Ehdr) & own)
{
    if (!file.opened()) return FileKind::Missing;
    const auto *eh = file.At<ElfW(Ehdr)>(0);
    if (!eh || std::memcmp(eh->e_ident, ELFMAG, SELFMAG) != 0) return FileKind::Invalid;
    if (eh->e_ident[EI_CLASS] != own.e_ident[EI_CLASS]
	    || eh->e_ident[EI_DATA] != own.e_ident[EI_DATA] || eh->e_machine != own.e_machine) {
	return FileKind::OtherKind;
    }
    return FileKind::Usable;
}

/* The dynamic symbol table of a file, its names and its GNU hash table when it has one. */
struct DynamicSymbols {
    const ElfW(Sym) *syms = nullptr;
    uint64_t count = 0;
    const char *names = nullptr;
    uint64_t namesSize = 0;
    const uint32_t *hash = nullptr; /* Header words of .gnu.hash, or null. */
    uint64_t hashSize = 0;	    /* Its size in bytes. */

    const char *Name(const ElfW(Sym) & sym) const
    {
	return sym.st_name < namesSize ? names + sym.st_name : nullptr;
    }
    bool Defines(uint64_t index, const char *name) const
    {
	const char *own = Name(syms[index]);
	return syms[index].st_shndx != SHN_UNDEF && own && std::strcmp(own, name) == 0;
    }
};

/* Finds the tables through the section headers; false when they are unusable. */
bool ReadDynamicSymbols(const MappedFile &file, DynamicSymbols &out)
{
    const auto *eh = file.At<ElfW(Ehdr)>(0);
    if (eh->e_shentsize != sizeof(ElfW(Shdr))) return false;
    const auto *sections = file.At<ElfW(Shdr)>(eh->e_shoff, eh->e_shnum);
    if (!sections) return false;
    unsigned dynsymIndex = eh->e_shnum;
    for (unsigned i = 0; i < eh->e_shnum; i++) {
	if (sections[i].sh_type == SHT_DYNSYM && dynsymIndex == eh->e_shnum) dynsymIndex = i;
    }
    if (dynsymIndex == eh->e_shnum || sections[dynsymIndex].sh_link >= eh->e_shnum) return false;
    const ElfW(Shdr) &dynsym = sections[dynsymIndex];
    const ElfW(Shdr) &strtab = sections[dynsym.sh_link];
    out.count = dynsym.sh_size / sizeof(ElfW(Sym));
    out.syms = file.At<ElfW(Sym)>(dynsym.sh_offset, out.count);
    out.names = file.At<char>(strtab.sh_offset, strtab.sh_size);
    out.namesSize = strtab.sh_size;
    if (!out.syms || !out.names || strtab.sh_size == 0 || out.names[strtab.sh_size - 1] != '\0') {
	return false;
    }
    for (unsigned i = 0; i < eh->e_shnum; i++) {
	if (sections[i].sh_type == SHT_GNU_HASH && sections[i].sh_link == dynsymIndex) {
	    out.hash = file.At<uint32_t>(sections[i].sh_offset, sections[i].sh_size / 4);
	    out.hashSize = out.hash ? sections[i].sh_size : 0;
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
 * the pages of the table and the few entries on the name's chain are read,
 * not the whole symbol table. Every index is checked against the file.
 */
bool HashDefines(const DynamicSymbols &table, const char *name)
{
    const uint32_t *words = table.hash;
    uint64_t wordCount = table.hashSize / 4;
    if (wordCount < 4) return false;
    uint32_t bucketCount = words[0], symOffset = words[1], bloomSize = words[2], shift = words[3];
    constexpr uint32_t kBits = sizeof(ElfW(Addr)) * 8;
    uint64_t bloomWords = uint64_t{bloomSize} * (sizeof(ElfW(Addr)) / 4);
    if (bucketCount == 0 || bloomSize == 0 || 4 + bloomWords + bucketCount > wordCount) return false;
    uint32_t h = 5381;
    for (const unsigned char *c = reinterpret_cast<const unsigned char *>(name); *c; c++) {
	h = h * 33 + *c;
    }
    ElfW(Addr) bloom;
    std::memcpy(&bloom, words + 4 + (h / kBits % bloomSize) * (sizeof(ElfW(Addr)) / 4), sizeof bloom);
    ElfW(Addr) mask = (ElfW(Addr){1} << (h % kBits)) | (ElfW(Addr){1} << ((h >> shift) % kBits));
    if ((bloom & mask) != mask) return false;
    const uint32_t *buckets = words + 4 + bloomWords;
    const uint32_t *chain = buckets + bucketCount;
    uint64_t chainCount = wordCount - (4 + bloomWords + bucketCount);
    for (uint64_t index = buckets[h % bucketCount]; index >= symOffset && index < table.count
	    && index - symOffset < chainCount;
	    index++) {
	uint32_t other = chain[index - symOffset];
	if ((other | 1) == (h | 1) && table.Defines(index, name)) return true;
	if (other & 1) break;
    }
    return false;
}

/* Whether the file's dynamic symbol table defines every name; Unknown without one. */
ZqProbeResult DefinesAll(const MappedFile &file, std::span<const char *const> symbols)
{
    DynamicSymbols table;
    if (!ReadDynamicSymbols(file, table)) return ZqProbeResult::Unknown;
    bool all = true;
    if (table.hash) {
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
    MappedFile cache("/etc/ld.so.cache");
    if (!cache.opened()) return true; /* No cache: the loader skips this step too. */
    uint64_t base = 0;
    if (cache.size() >= kOldHeader && std::memcmp(cache.data(), kOld, sizeof kOld - 1) == 0) {
	uint32_t oldCount;
	std::memcpy(&oldCount, cache.data() + 12, 4);
	base = (kOldHeader + uint64_t{oldCount} * kOldEntry + 7) & ~uint64_t{7};
    }
    const auto *header = cache.At<unsigned char>(base, kNewHeader);
    if (!header || std::memcmp(header, kNew, sizeof kNew - 1) != 0) return false;
    uint32_t count;
    std::memcpy(&count, header + 20, 4);
    const auto *entries = cache.At<unsigned char>(base + kNewHeader, uint64_t{count} * kNewEntry);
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
    MappedFile file(path.c_str());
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
