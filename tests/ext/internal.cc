/*
 * internal.cc --
 *
 *	Looks up the library's internal functions in its ELF symbol table
 *	(.symtab, which keeps local names too); see internal.h.
 */

#include "internal.h"

#include "zqIntDecls.h"
#include "core/record_command.h"
#include "core/window.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_map>

namespace {

/* The library file mapped once, with its symbol and string tables. */
struct SymbolTable {
    const Elf64_Sym *symbols = nullptr;
    // Number of entries in symbols; it stays 0, with symbols null, until a symbol table section is
    // found.
    size_t count = 0;
    const char *names = nullptr;
    // What must be added to a symbol's st_value to get its address in this process.
    uintptr_t bias = 0;
    // Addresses already looked up, by name, so that the linear search runs once per name.
    std::unordered_map<std::string, void *> found;
};

const Elf64_Sym *FindSymbol(const SymbolTable &table, const char *name)
{
    for (size_t i = 0; i < table.count; i++) {
	const Elf64_Sym &sym = table.symbols[i];
	int type = ELF64_ST_TYPE(sym.st_info);
	// Undefined entries are mere references with no address here, and other types such as section
	// or file entries are no use to callers. The first match wins, so if two source files each
	// have a static function of this name, the earlier entry is returned.
	if ((type == STT_FUNC || type == STT_OBJECT) && sym.st_shndx != SHN_UNDEF
		&& std::strcmp(table.names + sym.st_name, name) == 0) {
	    return &sym;
	}
    }
    return nullptr;
}

/* Maps the library that holds Zq_Init and finds its .symtab section. */
SymbolTable *LoadTable()
{
    Dl_info info;
    void *anchor = reinterpret_cast<void *>(&Zq_Init);
    // Any address inside the library would do for dladdr; Zq_Init is used because it is public and
    // can be linked to.
    if (dladdr(anchor, &info) == 0 || info.dli_fname == nullptr) {
	Tcl_Panic("zqtest: cannot find the file of the Zq library");
    }
    int fd = open(info.dli_fname, O_RDONLY | O_CLOEXEC);
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0) {
	Tcl_Panic("zqtest: cannot open %s", info.dli_fname);
    }
    void *map = mmap(nullptr, static_cast<size_t>(st.st_size), PROT_READ, MAP_PRIVATE, fd, 0);
    // A mapping outlives its descriptor, so the file can be closed at once.
    close(fd);
    if (map == MAP_FAILED) {
	Tcl_Panic("zqtest: cannot map %s", info.dli_fname);
    }
    auto *base = static_cast<const char *>(map);
    auto *header = reinterpret_cast<const Elf64_Ehdr *>(base);
    auto *sections = reinterpret_cast<const Elf64_Shdr *>(base + header->e_shoff);
    auto *table = new SymbolTable;
    for (int i = 0; i < header->e_shnum; i++) {
	if (sections[i].sh_type == SHT_SYMTAB) {
	    // The table points straight into the mapping, which is why the mapping is kept after this
	    // function returns.
	    table->symbols = reinterpret_cast<const Elf64_Sym *>(base + sections[i].sh_offset);
	    table->count = sections[i].sh_size / sizeof(Elf64_Sym);
	    // For a symbol table section, sh_link is the index of the string section that holds its
	    // names.
	    table->names = base + sections[sections[i].sh_link].sh_offset;
	}
    }
    const Elf64_Sym *init = table->symbols ? FindSymbol(*table, "Zq_Init") : nullptr;
    if (init == nullptr) {
	Tcl_Panic("zqtest: %s has no symbol table (stripped?)", info.dli_fname);
    }
    // Zq_Init is known both ways, as a live address and as a file value. If it is at
    // 0x7f0000001200 with st_value 0x1200, the bias is 0x7f0000000000, and a local function with
    // st_value 0x3400 is at 0x7f0000003400.
    table->bias = reinterpret_cast<uintptr_t>(anchor) - init->st_value;
    return table;
}

} // namespace

void *ZqTestInternal(const char *name)
{
    // The first call loads the table, and the language makes that happen once even with several
    // threads; the mutex then guards the found map.
    static SymbolTable *table = LoadTable();
    static std::mutex lock;
    std::lock_guard<std::mutex> guard(lock);
    auto it = table->found.find(name);
    if (it != table->found.end()) {
	return it->second;
    }
    const Elf64_Sym *sym = FindSymbol(*table, name);
    if (sym == nullptr) {
	Tcl_Panic("zqtest: the Zq library has no function or object \"%s\"", name);
    }
    void *address = reinterpret_cast<void *>(table->bias + sym->st_value);
    table->found.emplace(name, address);
    return address;
}

void *ZqTestCommandRecord(Tcl_Interp *interp, const char *commandName)
{
    return ZQ_INTERNAL(ZqRecordCommandData)(interp, commandName);
}

void *ZqTestWidgetRecord(Tcl_Interp *interp, const char *commandName,
	std::initializer_list<const char *> classes)
{
    Zq_Window *main = Zq_MainWindow(interp);
    void *record = main ? ZqTestCommandRecord(interp, commandName) : nullptr;
    if (record == nullptr) {
	return nullptr;
    }
    Tcl_HashEntry *entry = Tcl_FindHashEntry(&main->mainPtr->nameTable, commandName);
    if (entry == nullptr) {
	return nullptr;
    }
    auto *win = static_cast<Zq_Window *>(Tcl_GetHashValue(entry));
    bool classOk = false;
    for (const char *name : classes) {
	// The text is compared, not the pointer, because the names in classes come from the caller and
	// need not be Uids.
	classOk = classOk || (win->classUid && std::strcmp(win->classUid, name) == 0);
    }
    // The class test comes first, so the start of the record is read as a window pointer only for
    // a class the caller expects.
    if (!classOk || *static_cast<Zq_Window **>(record) != win) {
	return nullptr;
    }
    return record;
}
