#pragma once

#include <kyr/kyr.h>

#include <QString>

namespace VeVU {

// The codec library, opened with dlopen on first need and never linked: the player runs without
// it and only kyr streams need it. The functions are resolved once; the table is then read-only
// and may be used from any thread.
class KyrLibrary
{
public:
    // The loaded library, or null when it is missing (errorString() then says why).
    static const KyrLibrary *instance();
    static QString errorString();
    // The folders searched, in order: $VEVU_KYR_LIBRARY_DIR alone when it is set, else the
    // folder of the VeVU library, the application's library folder and the build tree.
    static QStringList searchFolders();

    QString path() const { return m_path; }
    QString versionText() const;

    decltype(&kyr_get_version) getVersion = nullptr;
    decltype(&kyr_dec_get_info_ext) getInfo = nullptr;
    decltype(&kyr_dec_create_ext) createExt = nullptr;
    decltype(&kyr_dec_create_rgb) createRgb = nullptr;
    decltype(&kyr_dec_create_v2) createV2 = nullptr;
    decltype(&kyr_dec_destroy) destroy = nullptr;
    decltype(&kyr_dec_decode) decode = nullptr;
    decltype(&kyr_dec_decode_rgb) decodeRgb = nullptr;
    decltype(&kyr_dec_decode_thumbnail) decodeThumbnail = nullptr;
    decltype(&kyr_set_output_callback) setOutputCallback = nullptr;

private:
    KyrLibrary() = default;
    bool load(QString *error);
    bool resolveAll(QString *error);

    void *m_handle = nullptr;
    QString m_path;
};

} // namespace VeVU
