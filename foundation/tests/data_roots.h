#pragma once

#include "foundation/virtual_file.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

// A fresh temporary folder with data roots under it, cleared again after each test.
class DataRootsTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/oathvale-data-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Base = pattern;
    }
    void TearDown() override {
        SetBigFileMode(false);
        ClearDataRoots();
        std::filesystem::remove_all(m_Base);
    }
    // Adds a data root folder (created) and returns its host path.
    std::string AddRoot(const std::string& name) {
        std::string folder = m_Base + "/" + name;
        std::filesystem::create_directories(folder);
        GetDataRoots().Add((folder + "\\").c_str());
        return folder;
    }
    static void PutFile(const std::string& hostPath, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(hostPath).parent_path());
        std::ofstream(hostPath, std::ios::binary) << bytes;
    }
    static std::string GetFile(const std::string& hostPath) {
        std::ifstream file(hostPath, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(file), {});
    }

    std::string m_Base;
};
