/*
 * Finds libkyr at run time, opens it and fills a table of function pointers through which the rest
 * of the player calls it. The first call of instance() runs load(), which goes through the folders
 * of searchFolders() in order, and resolveAll() then looks up each function by name. Success and
 * failure are both kept in one process-wide LoadState, so the search runs once and later calls
 * return the same answer.
 */
#include "KyrLibrary.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QLoggingCategory>

#include <dlfcn.h>

#include <cstdio>
#include <mutex>

namespace VeVU {

namespace {
const char *const kFileNames[] = {"libkyr.so.2", "libkyr.so"};

// The library traces every call; its messages are debug output here (QT_LOGGING_RULES).
Q_LOGGING_CATEGORY(lcLibrary, "vevu.kyr.library", QtWarningMsg)

void forwardMessage(const char *format, va_list args)
{
    // vsnprintf cuts a message that doesn't fit but still terminates it. Trimming drops the
    // library's line end, as the Qt log adds its own.
    char text[1024];
    std::vsnprintf(text, sizeof text, format, args);
    qCDebug(lcLibrary, "%s", qPrintable(QString::fromLocal8Bit(text).trimmed()));
}

struct LoadState {
    std::once_flag once;
    KyrLibrary *library = nullptr;
    QString error;
};

LoadState &state()
{
    static LoadState s;
    return s;
}

QString folderOfThisLibrary()
{
    // dladdr maps the address of a function in this code to the binary that contains it, which
    // gives the folder even when the application lives elsewhere.
    Dl_info info{};
    if (dladdr(reinterpret_cast<void *>(&folderOfThisLibrary), &info) == 0 || !info.dli_fname)
        return QString();
    return QFileInfo(QString::fromLocal8Bit(info.dli_fname)).absolutePath();
}
} // namespace

const KyrLibrary *KyrLibrary::instance()
{
    LoadState &s = state();
    // Threads that arrive during the load wait here until it is finished. A failed load counts as
    // done and isn't tried again; a loaded library is never deleted, so its function pointers stay
    // valid.
    std::call_once(s.once, [&s] {
        auto *library = new KyrLibrary;
        if (library->load(&s.error))
            s.library = library;
        else
            delete library;
    });
    return s.library;
}

QString KyrLibrary::errorString()
{
    // Makes sure the load has been attempted, since only that fills in the error text.
    instance();
    return state().error;
}

QStringList KyrLibrary::searchFolders()
{
    const QByteArray overridden = qgetenv("VEVU_KYR_LIBRARY_DIR");
    if (!overridden.isEmpty())
        return {QString::fromLocal8Bit(overridden)};
    QStringList folders;
    const QString own = folderOfThisLibrary();
    if (!own.isEmpty())
        folders << own;
    if (QCoreApplication::instance()) {
        const QString app = QCoreApplication::applicationDirPath();
        folders << QDir(app).absoluteFilePath(QStringLiteral("../" VEVU_PLAYER_LIBRARY_DIR));
    }
    folders << QStringLiteral(VEVU_KYR_BUILD_DIR);
    // Keeps the first of equal entries, so the search order doesn't change.
    folders.removeDuplicates();
    return folders;
}

bool KyrLibrary::load(QString *error)
{
    QStringList tried;
    for (const QString &folder : searchFolders()) {
        for (const char *name : kFileNames) {
            const QString candidate = QDir(folder).absoluteFilePath(QLatin1String(name));
            if (!QFileInfo::exists(candidate))
                continue;
            // Only full paths: the loader's own search could pick up an unrelated copy.
            m_handle = dlopen(QFile::encodeName(candidate).constData(), RTLD_NOW | RTLD_LOCAL);
            // RTLD_NOW makes unresolved functions of the library fail here and not at a later
            // call. The dlerror() text is collected at once because the next dl call may replace
            // it; the search then goes on with the next candidate.
            if (!m_handle) {
                tried << QString::fromLocal8Bit(dlerror());
                continue;
            }
            // Set before resolveAll(), which names this path in its error.
            m_path = candidate;
            if (resolveAll(error)) {
                setOutputCallback(&forwardMessage);
                return true;
            }
            dlclose(m_handle);
            m_handle = nullptr;
            return false;
        }
    }
    *error = tried.isEmpty() ? QStringLiteral("libkyr.so not found in %1")
                                   .arg(searchFolders().join(QLatin1String(", ")))
                             : tried.join(QLatin1String("; "));
    return false;
}

bool KyrLibrary::resolveAll(QString *error)
{
    const auto resolve = [this, error](auto &function, const char *name) {
        function =
            reinterpret_cast<std::remove_reference_t<decltype(function)>>(dlsym(m_handle, name));
        // Only the first missing function is reported; later ones leave the text as it is.
        if (!function && error->isEmpty())
            *error = QStringLiteral("%1 lacks %2").arg(m_path, QLatin1String(name));
        return function != nullptr;
    };
    bool ok = resolve(getVersion, "kyr_get_version");
    ok = resolve(getInfo, "kyr_dec_get_info_ext") && ok;
    ok = resolve(createExt, "kyr_dec_create_ext") && ok;
    ok = resolve(createRgb, "kyr_dec_create_rgb") && ok;
    ok = resolve(createV2, "kyr_dec_create_v2") && ok;
    ok = resolve(destroy, "kyr_dec_destroy") && ok;
    ok = resolve(decode, "kyr_dec_decode") && ok;
    ok = resolve(decodeRgb, "kyr_dec_decode_rgb") && ok;
    ok = resolve(decodeThumbnail, "kyr_dec_decode_thumbnail") && ok;
    ok = resolve(setOutputCallback, "kyr_set_output_callback") && ok;
    return ok;
}

QString KyrLibrary::versionText() const
{
    int major = 0, minor = 0, micro = 0;
    getVersion(&major, &minor, &micro);
    return QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(micro);
}

} // namespace VeVU
