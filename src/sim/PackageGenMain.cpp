// SPDX-License-Identifier: GPL-3.0-or-later
// package-gen: writes the demo ESC firmware packages, the package container
// and the demo program card packages into a directory (normally the assets
// directory beside the program) and lists them, the ESC packages with the
// checksums their trailers announce.
//
//   package-gen OUTDIR

#include "sim/Package.h"

#include <cstdio>
#include <exception>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

bool writeFile(const std::filesystem::path& path, const std::string& text)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
    out.close();
    if (!out)
        std::fprintf(stderr, "package-gen: cannot write %s\n", path.string().c_str());
    return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2 || std::string(argv[1]).empty() || argv[1][0] == '-') {
        std::fprintf(stderr, "usage: package-gen OUTDIR\n");
        return 2;
    }
    namespace fs = std::filesystem;
    const fs::path dir = argv[1];
    try {
        fs::create_directories(dir);
        for (const escsim::DemoPackage& p : escsim::demoPackages()) {
            if (!writeFile(dir / p.fileName, p.text))
                return 1;
            std::string sums;
            for (const uint16_t sum : p.checksums) {
                char hex[8];
                std::snprintf(hex, sizeof hex, "%s%04X", sums.empty() ? "" : ",", sum);
                sums += hex;
            }
            std::printf("%-18s checksum %s  %3d records%s  %6zu chars  for %s\n", p.fileName.c_str(),
                        sums.c_str(), p.records, p.checksums.size() > 1 ? " each" : "", p.text.size(),
                        p.fits.c_str());
        }
        for (const escsim::DemoCardPackage& p : escsim::demoCardPackages()) {
            if (!writeFile(dir / p.fileName, p.text))
                return 1;
            std::printf("%-18s %zu lines, %zu bytes  %6zu chars  for an %s program card\n", p.fileName.c_str(),
                        p.text.size() / escsim::kCardLineLength, p.bytes.size(), p.text.size(), p.card.c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "package-gen: %s\n", e.what());
        return 1;
    }
    return 0;
}
