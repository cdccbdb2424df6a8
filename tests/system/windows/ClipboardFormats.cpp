// SPDX-License-Identifier: GPL-3.0-or-later
// What a Windows program finds on the clipboard: the name of each format,
// one a line (the standard formats by their CF_ names), and with a format's
// name and a file, that format's data written to the file.
//
//   clipboard-formats [<format name> <file>]
//
// Exit code 0: listed (and written), 1: the clipboard or the format is not there.

#include <windows.h>

#include <array>
#include <cstdio>
#include <string>

namespace {

std::string formatName(UINT format)
{
    switch (format) {
    case CF_TEXT:
        return "CF_TEXT";
    case CF_BITMAP:
        return "CF_BITMAP";
    case CF_DIB:
        return "CF_DIB";
    case CF_DIBV5:
        return "CF_DIBV5";
    case CF_UNICODETEXT:
        return "CF_UNICODETEXT";
    case CF_OEMTEXT:
        return "CF_OEMTEXT";
    case CF_LOCALE:
        return "CF_LOCALE";
    default:
        break;
    }
    std::array<char, 256> name{};
    const int length = GetClipboardFormatNameA(format, name.data(), static_cast<int>(name.size()));
    if (length > 0)
        return std::string(name.data(), static_cast<std::size_t>(length));
    // Appended, not concatenated: GCC 12 warns falsely about the sum.
    std::string unnamed(1, '#');
    unnamed.append(std::to_string(format));
    return unnamed;
}

bool writeFormat(UINT format, const char *path)
{
    HANDLE data = GetClipboardData(format);
    if (!data)
        return false;
    const void *bytes = GlobalLock(data);
    const SIZE_T size = GlobalSize(data);
    FILE *file = std::fopen(path, "wb");
    const bool written = bytes && file && std::fwrite(bytes, 1, size, file) == size;
    if (file)
        std::fclose(file);
    GlobalUnlock(data);
    return written;
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc != 1 && argc != 3) {
        std::fprintf(stderr, "usage: clipboard-formats [<format name> <file>]\n");
        return 2;
    }
    if (!OpenClipboard(nullptr)) {
        std::fprintf(stderr, "clipboard-formats: the clipboard cannot be opened\n");
        return 1;
    }
    UINT wanted = 0;
    for (UINT format = EnumClipboardFormats(0); format != 0; format = EnumClipboardFormats(format)) {
        const std::string name = formatName(format);
        std::printf("%s\n", name.c_str());
        if (argc == 3 && name == argv[1])
            wanted = format;
    }
    bool ok = true;
    if (argc == 3) {
        ok = wanted != 0 && writeFormat(wanted, argv[2]);
        if (!ok)
            std::fprintf(stderr, "clipboard-formats: no data of the format %s\n", argv[1]);
    }
    CloseClipboard();
    return ok ? 0 : 1;
}
