// Loads arbitrary bytes as a panorama: as its packed ".zqv" file, or (first byte 'T' or 'Z') as
// every face picture or every face depth file beside valid others. Clear errors are fine; a
// crash, a hang or a leak is not.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "foundation/virtual_file.h"
#include "gfx2d/memory_image.h"
#include "panorama/warp.h"
#include "panorama/warp_depth.h"
#include "testing/panorama_writer.h"

namespace {

// Turns an input into files the loader can open: a fresh temporary directory registered as a data
// root, six staging pictures of each kind, and one valid face and one valid depth file. `targets`
// points into this object's own arrays, so the object must stay where it was built and outlive
// each CWarp made from it.
struct CFuzzRoot {
    std::string root;
    CMemoryImage faces[6], depths[6];
    CImage* faceList[6];
    CImage* depthList[6];
    CWarpDepth pyramids[6];
    CWarpTargets targets;
    std::string goodFace, goodDepth;
    CFuzzRoot() {
        char pattern[] = "/tmp/oathvale-fuzz-panorama-XXXXXX";
        root = mkdtemp(pattern);
        std::filesystem::create_directories(root + "/warps");
        GetDataRoots().Add((root + "\\").c_str());
        for (int i = 0; i < 6; ++i) {
            faces[i].Create(512, 512, CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5), 0, 1);
            depths[i].Create(512, 512, CPixelFormat::FromCode(CPixelFormat::CodeZ32), 0, 1);
            faceList[i] = &faces[i];
            depthList[i] = &depths[i];
            // 128 cells across 512 pixels make a cell cover a 4 x 4 block of the face.
            pyramids[i].Setup(128);
            pyramids[i].SetScale(512, 512);
        }
        targets.faceImages = faceList;
        targets.depthImages = depthList;
        targets.faceDepths = pyramids;
        targets.faceFormat = CPixelFormat::FromCode(CPixelFormat::CodeR5G6B5);
        targets.depthFormat = CPixelFormat::FromCode(CPixelFormat::CodeZ32);
        targets.directory = "warps\\";
        goodFace = BuildFacePicture(512, 512, 16, true, std::vector<uint32_t>(512 * 512, 0x1234));
        goodDepth = BuildDepthFile({0, 0, 0}, 512, 512, std::vector<float>(512 * 512, 0.25f));
    }
    // Truncation keeps the tail of a longer earlier input out of this one, and the stream closes
    // on return, before the loader opens the file.
    void Put(const std::string& name, const uint8_t* data, size_t size) {
        std::ofstream out(root + "/warps/" + name, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), std::streamsize(size));
    }
    void Put(const std::string& name, const std::string& bytes) {
        Put(name, reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static CFuzzRoot fuzz;
    // Each input starts without a packed file from an earlier one; removing a file that does not
    // exist is no error.
    for (const char* name : {"p.zqv", "q.zqv"})
        std::filesystem::remove(fuzz.root + "/warps/" + name);
    std::string name = "p";
    // The size test comes first because an empty input has no byte to read; it becomes an empty
    // packed file. A lone 'T' gives six empty pictures.
    if (size > 0 && (data[0] == 'T' || data[0] == 'Z')) {
        name = "q";
        for (const char* tag : kWarpFaceTags) {
            const std::string stem = name + tag;
            if (data[0] == 'T') {
                fuzz.Put(stem + ".tga", data + 1, size - 1);
                fuzz.Put(stem + ".zbf", fuzz.goodDepth);
            } else {
                fuzz.Put(stem + ".tga", fuzz.goodFace);
                fuzz.Put(stem + ".zbf", data + 1, size - 1);
            }
        }
    } else {
        fuzz.Put("p.zqv", data, size);
    }
    try {
        CWarp warp(name.c_str(), fuzz.targets, 16);
        // Only std::domain_error counts as a clean refusal. Another exception type escapes and
        // ends the run as a finding.
        warp.Load();
    } catch (const std::domain_error&) {
    }
    return 0;
}
