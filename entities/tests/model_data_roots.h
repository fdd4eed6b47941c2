#pragma once

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

#include "foundation/errors.h"
#include "foundation/virtual_file.h"

// A fresh data root under a temporary folder, and the warnings shown meanwhile.
class ModelDataRoots : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/oathvale-model-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Base = pattern;
        std::filesystem::create_directories(m_Base + "/data");
        GetDataRoots().Add((m_Base + "/data\\").c_str());
        Warnings().clear();
        SetWarningBoxHook([](const char* text) { Warnings().push_back(text); });
    }
    void TearDown() override {
        SetWarningBoxHook(nullptr);
        SetBigFileMode(false);
        ClearDataRoots();
        std::filesystem::remove_all(m_Base);
    }
    // Writes a file under the data root (a data path with backslashes or slashes).
    void Put(std::string path, const std::string& bytes) {
        for (char& c : path)
            if (c == '\\') c = '/';
        const std::string host = m_Base + "/data/" + path;
        std::filesystem::create_directories(std::filesystem::path(host).parent_path());
        std::ofstream(host, std::ios::binary) << bytes;
    }
    static std::vector<std::string>& Warnings() {
        static std::vector<std::string> warnings;
        return warnings;
    }

    std::string m_Base;
};
