#include "history/SqliteCheckpointAtClose.h"

#include <QSqlDatabase>
#include <QSqlDriver>
#include <QVariant>

#if defined(Q_OS_UNIX)
#include <dlfcn.h>
#elif defined(Q_OS_WIN)
#include <windows.h>
#endif

struct sqlite3; // SQLite's connection, only ever passed back to SQLite

namespace {

// From SQLite's C interface (sqlite3.h), where the numbers are fixed for good: SQLITE_OK and
// SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, which exists since SQLite 3.16.
constexpr int SqliteOk = 0;
constexpr int SqliteDbConfigNoCheckpointOnClose = 1006;

using TDbConfig = int (*)(sqlite3 *, int, ...);

// sqlite3_db_config as the driver plug-in links it: looked up in the plug-in and the libraries it loaded,
// never by name in the whole process.
TDbConfig DriverDbConfig(const QSqlDriver *driver) {
#if defined(Q_OS_UNIX)
    // The driver's meta-object lives in the plug-in's own data, which names the plug-in's file.
    Dl_info where{};
    if (dladdr(driver->metaObject(), &where) == 0 || where.dli_fname == nullptr)
        return nullptr;
    // Loaded by Qt already: found again, not loaded. A lookup through the plug-in's handle searches the
    // plug-in and the libraries it loaded, in the order the plug-in itself would.
    void *plugin = dlopen(where.dli_fname, RTLD_LAZY | RTLD_NOLOAD);
    if (plugin == nullptr)
        return nullptr;
    void *symbol = dlsym(plugin, "sqlite3_db_config");
    dlclose(plugin); // only the reference NOLOAD took: Qt keeps the plug-in loaded
    return reinterpret_cast<TDbConfig>(symbol);
#elif defined(Q_OS_WIN)
    // The plug-in's module, found from an address inside it; Qt keeps it loaded, so no reference is taken.
    HMODULE plugin = nullptr;
    if (!GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCWSTR>(driver->metaObject()), &plugin))
        return nullptr;
    if (FARPROC own = GetProcAddress(plugin, "sqlite3_db_config"))
        return reinterpret_cast<TDbConfig>(reinterpret_cast<void *>(own));
    // Otherwise the DLLs the plug-in imports from, as its import table names them: the loader mapped them
    // with the plug-in, so each is found by its name without loading anything.
    const auto *base = reinterpret_cast<const unsigned char *>(plugin);
    const auto *dos = reinterpret_cast<const IMAGE_DOS_HEADER *>(base);
    if (dos->e_magic != IMAGE_DOS_SIGNATURE)
        return nullptr;
    const auto *headers = reinterpret_cast<const IMAGE_NT_HEADERS *>(base + dos->e_lfanew);
    if (headers->Signature != IMAGE_NT_SIGNATURE)
        return nullptr;
    const IMAGE_DATA_DIRECTORY &imports = headers->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    if (imports.VirtualAddress == 0)
        return nullptr;
    for (const auto *entry = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR *>(base + imports.VirtualAddress);
         entry->Name != 0; ++entry) {
        const HMODULE imported = GetModuleHandleA(reinterpret_cast<const char *>(base + entry->Name));
        if (imported == nullptr)
            continue;
        if (FARPROC symbol = GetProcAddress(imported, "sqlite3_db_config"))
            return reinterpret_cast<TDbConfig>(reinterpret_cast<void *>(symbol));
    }
    return nullptr;
#else
    Q_UNUSED(driver);
    return nullptr;
#endif
}

} // namespace

bool SkipCheckpointAtClose(const QSqlDatabase &database) {
    const QSqlDriver *driver = database.driver();
    if (driver == nullptr || !database.isOpen())
        return false;
    const QVariant handle = driver->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "sqlite3*") != 0)
        return false;
    sqlite3 *connection = *static_cast<sqlite3 *const *>(handle.constData());
    static const TDbConfig dbConfig = DriverDbConfig(driver);
    if (connection == nullptr || dbConfig == nullptr)
        return false;
    int skipped = 0;
    return dbConfig(connection, SqliteDbConfigNoCheckpointOnClose, 1, &skipped) == SqliteOk && skipped == 1;
}
