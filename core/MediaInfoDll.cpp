/*
 * Loads the MediaInfo library at run time and forwards calls to it through a single table of
 * function pointers. After a successful load, an instance is created, opened on a file, queried,
 * closed and deleted through the wrappers. Without a loaded library they return null, zero or an
 * empty string, or do nothing. Instances must be deleted before unloading, because the table is
 * emptied then.
 */
#include "core/MediaInfoDll.h"

#include "core/Logging.h"

#include <clocale>
#include <dlfcn.h>
#include <locale.h>
#include <string>

void* MediaInfoHandle = nullptr;

namespace {
using NewFn = void* (*)();
using OpenFn = size_t (*)(void*, const wchar_t*);
using GetFn = const wchar_t* (*)(void*, int, size_t, const wchar_t*, int, int);
using CloseFn = void (*)(void*);
using DeleteFn = void (*)(void*);

// The shared copy is either completely filled or completely null, since MediaInfoDLL_Load assigns
// it only after every function was found.
struct TMediaInfoLibrary {
    void* Module = nullptr;
    NewFn New = nullptr;
    OpenFn Open = nullptr;
    GetFn Get = nullptr;
    CloseFn Close = nullptr;
    DeleteFn Delete = nullptr;
};

TMediaInfoLibrary& Library() {
    static TMediaInfoLibrary library;
    return library;
}

// The library turns a wide file name into bytes with the C library's current
// character set; file names on this system are UTF-8 (as Qt writes them)
// whatever the locale says, so the name is handed over under a UTF-8 locale
// of the calling thread.
class TUtf8FileNames {
public:
    TUtf8FileNames() {
        // Created once and kept for the life of the program. If the system lacks this locale the
        // result is null and the thread's locale stays unchanged.
        static const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", locale_t(nullptr));
        if (utf8) previous_ = uselocale(utf8);
    }
    ~TUtf8FileNames() {
        // Null means that the constructor switched nothing, so there is nothing to restore.
        if (previous_) uselocale(previous_);
    }
    TUtf8FileNames(const TUtf8FileNames&) = delete;
    TUtf8FileNames& operator=(const TUtf8FileNames&) = delete;

private:
    locale_t previous_ = locale_t(nullptr);
};

// The pointer type comes from `target`, and the compiler cannot check it against the library's
// function: each alias must match the exported signature.
template <typename Fn>
bool Bind(void* module, const char* name, Fn& target) {
    target = reinterpret_cast<Fn>(dlsym(module, name));
    return target != nullptr;
}
}  // namespace

bool MediaInfoDLL_Load(const QString& library) {
    TMediaInfoLibrary& lib = Library();
    // Once a library is loaded, a further call succeeds without looking at its path; another
    // library needs an unload first.
    if (lib.Module) return true;
    void* module = dlopen(library.toLocal8Bit().constData(), RTLD_NOW | RTLD_LOCAL);
    // Binding goes into a local copy, so a library that lacks one of the functions leaves the
    // shared table untouched.
    TMediaInfoLibrary bound;
    bound.Module = module;
    const bool complete = module && Bind(module, "MediaInfo_New", bound.New) &&
                          Bind(module, "MediaInfo_Open", bound.Open) && Bind(module, "MediaInfo_Get", bound.Get) &&
                          Bind(module, "MediaInfo_Close", bound.Close) &&
                          Bind(module, "MediaInfo_Delete", bound.Delete);
    if (!complete) {
        if (module) dlclose(module);
        logging("Error while loading MediaInfo.dll");
        return false;
    }
    lib = bound;
    return true;
}

bool MediaInfoDLL_Loaded() { return Library().Module != nullptr; }

void MediaInfoDLL_Unload() {
    TMediaInfoLibrary& lib = Library();
    if (!lib.Module) return;
    dlclose(lib.Module);
    lib = TMediaInfoLibrary();
    // The instance is only forgotten here, not deleted, as the code that could delete it is
    // already gone.
    MediaInfoHandle = nullptr;
}

void* MediaInfo_New() { return Library().New ? Library().New() : nullptr; }

size_t MediaInfo_Open(void* handle, const QString& fileName) {
    if (!handle || !Library().Open) return 0;
    const std::wstring name = fileName.toStdWString();
    // Lives until the function returns, so the locale covers the whole Open call and is then
    // restored.
    TUtf8FileNames utf8;
    return Library().Open(handle, name.c_str());
}

QString MediaInfo_Get(void* handle, TMIStreamKind streamKind, size_t streamNumber, const QString& parameter,
                      TMIInfoKind infoKind, TMIInfoKind searchKind) {
    // An empty result can therefore also mean a null handle or no library, not just a parameter
    // without a value.
    if (!handle || !Library().Get) return {};
    const std::wstring name = parameter.toStdWString();
    // The answer lives in the instance's own buffer until its next call: copy it at once.
    const wchar_t* answer = Library().Get(handle, streamKind, streamNumber, name.c_str(), infoKind, searchKind);
    return answer ? QString::fromWCharArray(answer) : QString();
}

void MediaInfo_Close(void* handle) {
    if (handle && Library().Close) Library().Close(handle);
}

void MediaInfo_Delete(void* handle) {
    if (handle && Library().Delete) Library().Delete(handle);
}
