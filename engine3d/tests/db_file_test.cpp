/*
 * Checks the .db reader by writing scenes with CDbBuilder, loading the bytes and comparing the
 * collections. Two kinds of version act apart: the file's, the second word of the header, decides
 * which collections follow, and a record's own decides which fields it carries. Several tests look
 * for a later record to show that the earlier ones were consumed to the byte. Others feed cut,
 * damaged or duplicated data, and the last group finds files through the global data roots, as
 * loose files and as archive members.
 */
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "engine3d/db_file.h"
#include "engine3d/frame.h"
#include "engine3d/key_tracks.h"
#include "foundation/virtual_file.h"
#include "platform/exception.h"
#include "test_helpers.h"
#include "testing/bigfile_writer.h"
#include "testing/db_writer.h"

namespace {

std::vector<uint8_t> Bytes(std::initializer_list<uint32_t> words) {
    std::vector<uint8_t> bytes;
    // Low byte first: 11 becomes 0B 00 00 00, the order in which the file holds its words.
    for (uint32_t word : words)
        for (int i = 0; i < 4; ++i) bytes.push_back(static_cast<uint8_t>(word >> (8 * i)));
    return bytes;
}

void Append(std::vector<uint8_t>& bytes, const void* data, size_t size) {
    const auto* p = static_cast<const uint8_t*>(data);
    bytes.insert(bytes.end(), p, p + size);
}

// One record of every kind, the builder's record version everywhere.
CDbBuilder FullScene(uint32_t version) {
    CDbBuilder b(version);
    b.AddString("author", "us");
    b.AddMaterial("stone", "stone.tga", 0xFF804020).factor = 2.5f;
    b.AddCube("box", "stone", 2.0f, {1, 2, 3});
    b.AddNode("root");
    b.AddNode("lid", "root", "box", {0, 1, 0}, CQuat::FromAxisAngle({0, 1, 0}, 0.5f), 0.5f)
        .typeText = "skeleton";
    CDbAnimation& a = b.AddAnimation("open", 30);
    a.rotKeys = {DbRotKey(0, CQuat()), DbRotKey(30, CQuat::FromAxisAngle({1, 0, 0}, 1.0f))};
    a.posKeys = {DbPosKey(0, {0, 0, 0}), DbPosKey(30, {0, 2, 0})};
    a.scaleKeys = {DbScaleKey(15, 2.0f)};
    a.morphKeys = {DbMorphKey("ajar", {{0, 0, 1}, {0, 1, 1}}, 4)};
    a.morphKeys[0].params.value[3] = 0.25f;
    a.eventKeys = {{10, "creak"}};
    a.linearScaleKeys = {{5, {2, 2, 2}}};
    a.linearPosKeys = {{5, {1, 1, 1}}};
    b.AddCamera("C01", {0, 5, -10}, CQuat::FromAxisAngle({1, 0, 0}, 0.3f)).words[2] = 77;
    b.AddLight("L01", 0x52, 0xFF808080, {4, 4, 4}).coneAngle = 0.7f;
    b.obsolete = {{"old", {1, 2, 3}}};
    return b;
}

TEST(DbFile, VersionZeroIsEightBytes) {
    CDbFile db;
    db.Load(CDbBuilder(0).Write(), "empty.db");
    EXPECT_EQ(db.version, 0u);
    EXPECT_TRUE(db.meshes.empty() && db.strings.empty() && db.lights.empty());
    // Two words, a leading one and the version, are the whole file; not even empty counts follow.
    EXPECT_EQ(CDbBuilder(0).Write().size(), 8u);
}

// Which collections each file version carries, read back from our writer.
TEST(DbFile, CollectionsOfEachVersion) {
    for (uint32_t version : {1u, 2u, 3u, 5u, 8u, 9u, 10u, 11u}) {
        SCOPED_TRACE(version);
        CDbFile db;
        db.Load(FullScene(version).Write(), "scene.db");
        EXPECT_EQ(db.version, version);
        EXPECT_EQ(db.strings.at("author"), "us");
        ASSERT_EQ(db.meshes.count("box"), 1u);
        EXPECT_EQ(db.nodes.size(), 2u);
        EXPECT_EQ(db.materials.at("stone").textureName, "stone.tga");
        ASSERT_EQ(db.animations.count("open"), 1u);
        // A version 1 file ends after the animations, so cameras and lights in the builder do not
        // reach it.
        EXPECT_EQ(db.cameras.size(), version >= 2 ? 1u : 0u);
        EXPECT_EQ(db.lights.size(), version >= 2 ? 1u : 0u);
    }
    // The obsolete collection is read (and dropped) exactly by versions 3 to 8: without it
    // those versions end early.
    for (uint32_t version = 2; version <= 11; ++version) {
        // Bytes written as version 9 hold no obsolete collection, and only the low byte of the
        // version, at offset 4, is changed. Versions 3 to 8 then look for one collection more than
        // is there and run out of data, while 2, 10 and 11 expect the same collections as 9 and
        // still read.
        std::vector<uint8_t> bytes = FullScene(9).Write();
        bytes[4] = static_cast<uint8_t>(version);
        CDbFile db;
        if (version >= 3 && version <= 8)
            EXPECT_THROW(db.Load(bytes, "scene.db"), std::runtime_error) << version;
        else
            EXPECT_NO_THROW(db.Load(bytes, "scene.db")) << version;
    }
}

TEST(DbFile, BytesAfterTheLastCollectionAreIgnored) {
    for (uint32_t version : {2u, 5u, 11u}) {
        std::vector<uint8_t> bytes = FullScene(version).Write();
        bytes.insert(bytes.end(), {1, 2, 3, 4, 5});
        CDbFile db;
        EXPECT_NO_THROW(db.Load(bytes, "tail.db")) << version;
        EXPECT_EQ(db.lights.size(), 1u);
    }
}

TEST(DbFile, RecordsReadBackWhole) {
    const CDbBuilder scene = FullScene(11);
    CDbFile db;
    db.Load(scene.Write(), "scene.db");
    const CDbMesh& written = scene.meshes[0].second;
    const CDbMesh& mesh = db.meshes.at("box");
    EXPECT_EQ(mesh.version, 11u);
    EXPECT_EQ(mesh.name, "box");
    EXPECT_EQ(mesh.vertexCount, 8u);
    EXPECT_EQ(mesh.faceCount, 12u);
    EXPECT_EQ(mesh.cornerCount, 36u);
    EXPECT_EQ(mesh.vertexPositions, written.vertexPositions);
    EXPECT_EQ(mesh.faceIndices, written.faceIndices);
    EXPECT_EQ(mesh.facePlanes.size(), 12u);
    EXPECT_EQ(mesh.edgePlanes.size(), 36u);
    EXPECT_EQ(mesh.texCoords.size(), 36u);
    EXPECT_EQ(mesh.materialNames.at(0), "stone");
    EXPECT_FLOAT_EQ(mesh.bounds.radius, std::sqrt(3.0f));
    ExpectNear(mesh.bounds.centre, {1, 2, 3});

    const CDbNode& lid = db.nodes.at("lid");
    EXPECT_EQ(lid.parentName, "root");
    EXPECT_EQ(lid.meshName, "box");
    EXPECT_EQ(lid.scale, 0.5f);
    EXPECT_TRUE(lid.IsSkeleton());
    EXPECT_FALSE(db.nodes.at("root").IsSkeleton());
    EXPECT_EQ(db.materials.at("stone").colourB, 0xFF804020u);
    EXPECT_EQ(db.materials.at("stone").factor, 2.5f);

    const CDbAnimation& open = db.animations.at("open");
    EXPECT_EQ(open.frameCount, 30u);
    ASSERT_EQ(open.rotKeys.size(), 2u);
    EXPECT_EQ(open.rotKeys[1].time, 30u);
    EXPECT_EQ(open.rotKeys[1].rotation, CQuat::FromAxisAngle({1, 0, 0}, 1.0f));
    EXPECT_EQ(open.posKeys[1].position, CVector3(0, 2, 0));
    EXPECT_EQ(open.scaleKeys[0].scale.x, 2.0f);
    ASSERT_EQ(open.morphKeys.size(), 1u);
    EXPECT_EQ(open.morphKeys[0].name, "ajar");
    EXPECT_EQ(open.morphKeys[0].word, 4u);
    EXPECT_EQ(open.morphKeys[0].vertices, (std::vector<CVector3>{{0, 0, 1}, {0, 1, 1}}));
    EXPECT_EQ(open.morphKeys[0].params.value[3], 0.25f);
    ASSERT_EQ(open.eventKeys.size(), 1u);
    EXPECT_EQ(open.eventKeys[0].name, "creak");
    ASSERT_EQ(open.linearScaleKeys.size(), 1u);
    EXPECT_EQ(open.linearScaleKeys[0].value, CVector3(2, 2, 2));
    ASSERT_EQ(open.linearPosKeys.size(), 1u);
    EXPECT_EQ(open.linearPosKeys[0].value, CVector3(1, 1, 1));

    EXPECT_EQ(db.cameras.at("C01").position, CVector3(0, 5, -10));
    EXPECT_EQ(db.cameras.at("C01").words[2], 77u);
    const CDbLight& light = db.lights.at("L01");
    EXPECT_EQ(light.flags, 0x52u);
    EXPECT_EQ(light.coneAngle, 0.7f);
    EXPECT_EQ(light.position, CVector3(4, 4, 4));

    // Every field read is written back: reading what was written back writes the same bytes.
    const std::vector<uint8_t> first = CDbBuilder::From(db, 11).Write();
    CDbFile again;
    again.Load(first, "again.db");
    EXPECT_EQ(CDbBuilder::From(again, 11).Write(), first);
    // Keeps the equality above from passing on two nearly empty files.
    EXPECT_GT(first.size(), 1500u);
}

TEST(DbFile, VersionAboveElevenIsRejectedBeforeAnyCollection) {
    CDbFile db;
    // Filled first, so that the empty meshes below show that old contents go even when the version
    // is refused.
    db.Load(FullScene(11).Write(), "scene.db");
    try {
        db.Load(Bytes({0, 12}), "new.db");
        FAIL() << "no error";
    } catch (const Velmora::CException& e) {
        EXPECT_STREQ(e.what(), "Load, invalid .db file");
    }
    EXPECT_TRUE(db.meshes.empty());
    // As a signed number this would be -1 and pass a check against 11, so the version must be
    // compared unsigned.
    EXPECT_THROW(db.Load(Bytes({0, 0xFFFFFFFF}), "new.db"), std::runtime_error);
}

TEST(DbFile, StringsStopAtTheirFirstZeroAndAdvanceByTheirCount) {
    std::vector<uint8_t> bytes = Bytes({0, 1, 2});
    const uint32_t six = 6;
    Append(bytes, &six, 4);
    // The literal holds six bytes with its final zero. The key is cut at the inner zero to "ab",
    // yet the reader must move on by all six, or it would take the length of the value from the
    // middle of "cd".
    Append(bytes, "ab\0cd", 6);
    Append(bytes, &six, 4);
    Append(bytes, "value", 6);
    Append(bytes, "", 0);
    const uint32_t zero = 0;
    // A length of 0 is followed by no terminator, so the empty key and value take four bytes each.
    Append(bytes, &zero, 4);                             // empty key
    Append(bytes, &zero, 4);                             // empty value
    // Version 1 still needs these four zero counts, or the file would end early; it needs none for
    // cameras and lights.
    for (int i = 0; i < 4; ++i) Append(bytes, &zero, 4); // meshes .. animations
    CDbFile db;
    db.Load(bytes, "strings.db");
    ASSERT_EQ(db.strings.size(), 2u);
    EXPECT_EQ(db.strings.at("ab"), "value");
    EXPECT_EQ(db.strings.at(""), "");
}

// Old mesh records: face planes from the stored face normals through each face's first vertex;
// the discarded fields of versions 4 to 7 are skipped.
TEST(DbFile, MeshRecordVersions) {
    for (uint32_t mv : {1u, 3u, 4u, 5u, 6u, 7u, 8u, 11u}) {
        SCOPED_TRACE(mv);
        CDbBuilder b(11);
        b.recordVersion = mv;
        CDbMesh& mesh = b.AddCube("box", "stone", 2.0f, {0, 0, 5});
        // Length 2 and not 1, so the test can tell a plane built from this normal from one read
        // out of the stored planes.
        mesh.faceNormals[0] = {0, 0, 2}; // stored as it is
        mesh.boneNames = {CString("hip")};
        mesh.vertexBones.assign(8, 0);
        b.AddNode("after");
        CDbFile db;
        db.Load(b.Write(), "mesh.db");
        const CDbMesh& read = db.meshes.at("box");
        ASSERT_EQ(read.facePlanes.size(), 12u);
        if (mv < 6) {
            EXPECT_EQ(read.facePlanes[0].z, 2.0f);
            // d is the dot product of the normal with the face's first vertex, 2 * 4 = 8, with no
            // normalizing. From record version 6 the stored plane is read instead, with its unit
            // normal: -1 * 4 = -4.
            EXPECT_EQ(read.facePlanes[0].d, 2.0f * 4.0f); // vertex 0 at z = 4
            EXPECT_TRUE(read.edgePlanes.empty());
        } else {
            EXPECT_EQ(read.facePlanes[0].z, -1.0f);
            EXPECT_EQ(read.facePlanes[0].d, -4.0f);
            EXPECT_EQ(read.edgePlanes.size(), 36u);
            EXPECT_TRUE(read.faceNormals.empty());
        }
        EXPECT_EQ(read.boneNames.size(), mv >= 4 ? 1u : 0u);
        EXPECT_EQ(read.groupFaceCounts.size(), mv >= 4 ? 1u : 0u);
        // The node follows the mesh in the file, so it is found only if the whole mesh record,
        // skipped fields included, was consumed to the byte.
        EXPECT_EQ(db.nodes.count("after"), 1u);
    }
}

TEST(DbFile, NodeMaterialAndAnimationRecordVersions) {
    for (uint32_t v : {1u, 3u, 4u, 6u, 7u, 8u, 9u, 10u, 11u}) {
        SCOPED_TRACE(v);
        CDbBuilder b(11);
        b.recordVersion = v;
        CDbNode& node = b.AddNode("bone");
        node.skeletonFlag = 1;
        node.words = {5, 6};
        node.texts = {CString("t")};
        b.AddMaterial("m").factor = 3.0f;
        CDbAnimation& a = b.AddAnimation("a", 5);
        a.rotKeys = {DbRotKey(1, CQuat(0, 0, 1, 0))};
        a.rotKeys[0].params.value[4] = 4.5f;
        a.scaleKeys = {DbScaleKey(2, 3.0f)};
        a.posKeys = {DbPosKey(3, {1, 2, 3})};
        a.morphKeys = {DbMorphKey("m", {{1, 1, 1}}, 2), DbMorphKey("none", {})};
        a.eventKeys = {{4, "go"}};
        a.linearRotKeys = {{1, CQuat()}};
        a.linearScaleKeys = {{2, {6, 0, 0}}};
        b.AddCamera("C01");
        CDbFile db;
        db.Load(b.Write(), "records.db");
        const CDbNode& n = db.nodes.at("bone");
        // Fields join the records step by step: the material factor and event keys from 4, the
        // flag from 7, words from 9, texts from 10 and the linear keys from 11. An absent factor
        // reads as 1, an absent flag as 0 and an absent list as empty.
        EXPECT_EQ(n.skeletonFlag, v >= 7 ? 1u : 0u);
        EXPECT_EQ(n.words.size(), v >= 9 ? 2u : 0u);
        EXPECT_EQ(n.texts.size(), v >= 10 ? 1u : 0u);
        EXPECT_EQ(db.materials.at("m").factor, v >= 4 ? 3.0f : 1.0f);
        const CDbAnimation& r = db.animations.at("a");
        ASSERT_EQ(r.rotKeys.size(), 1u);
        EXPECT_EQ(r.rotKeys[0].rotation, CQuat(0, 0, 1, 0));
        EXPECT_EQ(r.rotKeys[0].params.value[4], 4.5f);
        EXPECT_EQ(r.scaleKeys[0].scale.x, 3.0f);
        EXPECT_EQ(r.posKeys[0].position, CVector3(1, 2, 3));
        // Vertex keys are in every version, of one layout.
        ASSERT_EQ(r.morphKeys.size(), 2u);
        EXPECT_EQ(r.morphKeys[0].vertices, std::vector<CVector3>{CVector3(1, 1, 1)});
        EXPECT_EQ(r.morphKeys[1].name, "none");
        EXPECT_TRUE(r.morphKeys[1].vertices.empty());
        ASSERT_EQ(r.eventKeys.size(), v >= 4 ? 1u : 0u);
        if (v >= 4) {
            EXPECT_EQ(r.eventKeys[0].name, "go");
        }
        EXPECT_EQ(r.linearRotKeys.size(), v >= 11 ? 1u : 0u);
        ASSERT_EQ(r.linearScaleKeys.size(), v >= 11 ? 1u : 0u);
        if (v >= 11) {
            EXPECT_EQ(r.linearScaleKeys[0].value.x, 6.0f);
        }
        // Cameras come after the animations, so this tells that the last keys ended in the right
        // place.
        EXPECT_EQ(db.cameras.count("C01"), 1u);
    }
}

// An animation of the second form read from a file animates a node: vertex keys before it do not
// disturb the stream, and its scale keys give the uniform scale from their x (0 read as 1)
// between and beyond their times, with the rotation and position of the same form.
TEST(DbFile, SecondFormKeysReadFromAFileAnimateANode) {
    CDbBuilder b(11);
    CDbAnimation& a = b.AddAnimation("grow", 20);
    a.morphKeys = {DbMorphKey("bulge", {{0, 1, 0}, {0, 2, 0}, {0, 3, 0}}, 3)};
    a.eventKeys = {{10, "pop"}};
    a.linearRotKeys = {{0, CQuat()}, {20, CQuat::FromAxisAngle({0, 0, 1}, 1.0f)}};
    // The nines in y and z must not show in the result: only x is used, and x = 0 stands for 1. At
    // time 5 the scale is halfway from 1 to 3, so 2; at 15 it is halfway from 3 to 5, so 4.
    a.linearScaleKeys = {{0, {0, 9, 9}}, {10, {3, 0, 0}}, {20, {5, 0, 0}}};
    a.linearPosKeys = {{0, {0, 0, 0}}, {20, {2, 4, 6}}};
    CDbFile db;
    db.Load(b.Write(), "grow.db");
    CKeyTracks tracks;
    BuildKeyTracks(db.animations.at("grow"), tracks);
    EXPECT_EQ(tracks.length, 20u);
    ASSERT_EQ(tracks.eventKeys.size(), 1u);
    EXPECT_EQ(tracks.eventKeys.begin()->first, 10.0f);
    EXPECT_EQ(tracks.eventKeys.begin()->second, "pop");
    CFrame parent(RootFrame(), {7, 7, 7}, CQuat(), 1.0f);
    CFrame node(parent, {}, CQuat(), 1.0f);
    // Times -1 and 30 lie outside the keys and must hold the first and last values. The angle
    // grows by 1 / 20 per unit of time, so 5 gives 0.25.
    const struct {
        float time, scale, angle;
    } cases[] = {{-1, 1, 0},     {0, 1, 0},  {5, 2, 0.25f}, {10, 3, 0.5f},
                 {15, 4, 0.75f}, {20, 5, 1}, {30, 5, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.time);
        ApplyKeyTracks(tracks, c.time, node, 0);
        EXPECT_FLOAT_EQ(node.GetLocalScale(), c.scale);
        ExpectSameRotation(node.GetLocalRotation(), CQuat::FromAxisAngle({0, 0, 1}, c.angle));
        const float f = std::clamp(c.time, 0.0f, 20.0f) / 20.0f;
        ExpectNear(node.GetLocalPosition(), {2 * f, 4 * f, 6 * f});
    }
}

// A key met twice: the second element is read into the first's entry; what its version does
// not carry stays, except the values the reader sets when absent.
TEST(DbFile, DuplicateKeysMergeIntoTheFirstEntry) {
    CDbBuilder b(11);
    CDbNode& first = b.AddNode("bone", "", "", {1, 1, 1});
    first.skeletonFlag = 1;
    first.words = {9};
    b.recordVersion = 8;
    b.AddNode("bone", "hip", "", {2, 2, 2});
    b.recordVersion = 11;
    b.AddMaterial("m").factor = 2.0f;
    b.recordVersion = 3;
    b.AddMaterial("m", "other.tga");
    b.recordVersion = 11;
    b.AddCube("box");
    // Goes straight into the builder's list, which accepts a name twice. Such a record carries no
    // mesh data, so the cube's 12 faces must survive it.
    b.meshes.emplace_back("box", CDbMesh()); // record version 0: nothing more
    CDbFile db;
    db.Load(b.Write(), "twice.db");
    ASSERT_EQ(db.nodes.size(), 1u);
    const CDbNode& bone = db.nodes.at("bone");
    EXPECT_EQ(bone.parentName, "hip");
    EXPECT_EQ(bone.position, CVector3(2, 2, 2));
    // The second record has version 8: that carries the flag, so its 0 replaces the 1, but not the
    // words, which start at 9, so the first record's list stays.
    EXPECT_EQ(bone.skeletonFlag, 0u);
    EXPECT_EQ(bone.words, std::vector<uint32_t>{9});
    EXPECT_EQ(bone.version, 8u);
    EXPECT_EQ(db.materials.at("m").textureName, "other.tga");
    // Version 3 has no factor, and here the reader sets 1 rather than keeping the 2 of the first
    // record.
    EXPECT_EQ(db.materials.at("m").factor, 1.0f);
    EXPECT_EQ(db.meshes.at("box").faceCount, 12u);
}

TEST(DbFile, ReloadingClearsFirstAndStreamsReadTheSame) {
    CDbFile db;
    db.Load(FullScene(11).Write(), "a.db");
    CDbBuilder other(11);
    other.AddNode("only");
    const std::vector<uint8_t> bytes = other.Write();
    std::istringstream stream(std::string(bytes.begin(), bytes.end()));
    db.Load(stream, "b.db");
    EXPECT_TRUE(db.meshes.empty());
    EXPECT_TRUE(db.lights.empty());
    EXPECT_EQ(db.nodes.size(), 1u);
}

// A file cut anywhere is an error naming the file, and leaves nothing behind.
TEST(DbFile, TruncatedFilesAreErrors) {
    for (uint32_t version : {2u, 5u, 11u}) {
        const std::vector<uint8_t> bytes = FullScene(version).Write();
        // Tries every length short of the whole, from 0 up. No shorter file is complete, because
        // the last collection, the lights, is not empty and its final byte is needed.
        for (size_t size = 0; size < bytes.size(); ++size) {
            CDbFile db;
            try {
                db.Load(std::span(bytes.data(), size), "cut.db");
                ADD_FAILURE() << "version " << version << ", " << size << " bytes read";
            } catch (const std::runtime_error& e) {
                // Below 8 bytes the header itself is incomplete, and the test asks only for the
                // error, not for the file's name in it.
                if (size >= 8) {
                    EXPECT_NE(std::string(e.what()).find("cut.db"), std::string::npos) << e.what();
                }
            }
            EXPECT_TRUE(db.meshes.empty() && db.nodes.empty() && db.animations.empty());
        }
    }
}

// Counts larger than the bytes that remain are refused before anything is allocated; a huge
// value anywhere in a file gives an error or a file that reads, never a crash.
TEST(DbFile, InflatedCountsAreErrors) {
    // Leading word, version 11, no strings, one mesh. The record is then spelled out by hand up to
    // its first array, whose count has no data behind it.
    std::vector<uint8_t> bytes = Bytes({0, 11, 0, 1});
    const uint32_t one = 1;
    const char key[] = "m";
    const auto u32 = [&](uint32_t v) { Append(bytes, &v, 4); };
    u32(2);
    Append(bytes, key, 2);
    u32(11);                             // mesh version
    u32(0);                              // name
    u32(0);                              // second name
    for (int i = 0; i < 15; ++i) u32(0); // box
    u32(one), u32(one), u32(3);          // counts
    u32(0);                              // material names
    u32(0x40000000);                     // vertex positions: 12 GiB if believed
    CDbFile db;
    try {
        db.Load(bytes, "inflated.db");
        FAIL();
    } catch (const Velmora::CException& e) {
        EXPECT_NE(std::string(e.what()).find("inflated.db"), std::string::npos);
        EXPECT_NE(std::string(e.what()).find("array longer than the file"), std::string::npos);
    }
    const std::vector<uint8_t> scene = FullScene(5).Write();
    // The four 0xFF bytes slide along one byte at a time, so they also straddle neighbouring
    // fields. Starting at 8 leaves the header whole; a damaged version would be refused before any
    // count was read. Version 5 brings the obsolete collection into the sweep as well.
    for (size_t at = 8; at + 4 <= scene.size(); ++at) {
        std::vector<uint8_t> damaged = scene;
        std::memset(damaged.data() + at, 0xFF, 4);
        CDbFile d;
        try {
            // Only std::runtime_error is accepted. std::bad_alloc and std::length_error do not
            // derive from it and would fail the test, so a count has to be checked before memory
            // is asked for.
            d.Load(damaged, "damaged.db");
        } catch (const std::runtime_error&) {
        }
    }
}

TEST(DbFile, OldMeshWithTooFewNormalsOrABadIndexIsAnError) {
    CDbBuilder b(11);
    b.recordVersion = 5;
    // Record version 5 builds one plane per face from the normals, so 11 normals for 12 faces must
    // be refused.
    b.AddCube("box").faceNormals.pop_back();
    CDbFile db;
    EXPECT_THROW(db.Load(b.Write(), "few.db"), std::runtime_error);
    CDbBuilder c(11);
    c.recordVersion = 5;
    CDbMesh& mesh = c.AddCube("box");
    // Index 3 is the first corner of the second face, the vertex its plane is taken through. The
    // cube has 8 vertices, so 200 lies outside the array.
    mesh.faceIndices[3] = 200;
    EXPECT_THROW(db.Load(c.Write(), "index.db"), std::runtime_error);
    CDbBuilder d(11);
    d.recordVersion = 5;
    d.AddCube("box").faceCount = 0xFFFFFFFF;
    EXPECT_THROW(db.Load(d.Write(), "count.db"), std::runtime_error);
}

// Gives each test its own temporary folder with data roots below it. The roots and the archive
// mode are global, so TearDown resets both before it removes the folder; otherwise the next test
// would start with roots that no longer exist.
class DbDataRoots : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/oathvale-db-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_Base = pattern;
    }
    void TearDown() override {
        SetBigFileMode(false);
        ClearDataRoots();
        std::filesystem::remove_all(m_Base);
    }
    std::string AddRoot(const std::string& name) {
        const std::string folder = m_Base + "/" + name;
        std::filesystem::create_directories(folder);
        // The root is registered with a closing backslash, while the caller gets the plain host
        // path to write to. The order of these calls is the order of the search.
        GetDataRoots().Add((folder + "\\").c_str());
        return folder;
    }
    static void Put(const std::string& path, const CDbBuilder& builder) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        builder.WriteFile(path);
    }
    std::string m_Base;
};

CDbBuilder SceneWithNode(const char* node) {
    CDbBuilder b(11);
    b.AddNode(node);
    return b;
}

TEST_F(DbDataRoots, FirstRootThatHoldsTheFileWins) {
    const std::string hard = AddRoot("hard");
    const std::string disc = AddRoot("disc");
    Put(disc + "/Models/Door.db", SceneWithNode("fromDisc"));
    CDbFile db;
    // The request differs from the file in case and uses a backslash, yet must find
    // Models/Door.db. The first root has no such file, so the search goes on to the second.
    ASSERT_TRUE(LoadDbFile("MODELS\\door.db", db));
    EXPECT_EQ(db.nodes.count("fromDisc"), 1u);
    Put(hard + "/Models/Door.db", SceneWithNode("fromHard"));
    // Now both roots hold the file and the one added first answers. The size of 1 below shows that
    // the node from the earlier load was cleared.
    ASSERT_TRUE(LoadDbFile("Models\\Door.db", db));
    EXPECT_EQ(db.nodes.count("fromHard"), 1u);
    EXPECT_EQ(db.nodes.size(), 1u);
}

TEST_F(DbDataRoots, MissingFileLeavesTheDbUntouched) {
    AddRoot("hard");
    CDbFile db;
    db.Load(SceneWithNode("kept").Write(), "kept.db");
    // A missing file is a false return, not an exception, and it must be noticed before the
    // clearing that a load starts with, so "kept" survives.
    EXPECT_FALSE(LoadDbFile("Models\\Nothing.db", db));
    EXPECT_FALSE(LoadDbFile("", db));
    EXPECT_EQ(db.nodes.count("kept"), 1u);
}

TEST_F(DbDataRoots, BadFileOnARootNamesIt) {
    const std::string hard = AddRoot("hard");
    std::vector<uint8_t> bytes = SceneWithNode("n").Write();
    // Three bytes short, the file is found but cannot be read to its end. That is an exception
    // naming the path as it was asked for, unlike the false of a missing file.
    bytes.erase(bytes.end() - 3, bytes.end());
    std::filesystem::create_directories(hard + "/Models");
    WriteHostFile(hard + "/Models/Cut.db", std::string(bytes.begin(), bytes.end()));
    CDbFile db;
    try {
        LoadDbFile("Models\\Cut.db", db);
        FAIL();
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("Models\\Cut.db"), std::string::npos);
    }
}

TEST_F(DbDataRoots, ReadsArchiveMembers) {
    const std::string hard = AddRoot("hard");
    const std::string disc = AddRoot("disc");
    CBigFileWriter hardArchive;
    hardArchive.AddFolder("Empty");
    ASSERT_TRUE(hardArchive.WriteTo(hard + "/OVL_DD.BF"));
    CBigFileWriter discArchive;
    const std::vector<uint8_t> bytes = FullScene(11).Write();
    discArchive.AddFile("Decor\\Scene.db", std::string(bytes.begin(), bytes.end()));
    ASSERT_TRUE(discArchive.WriteTo(disc + "/OVL_CD.BF"));
    // From here names are looked up in the archives. The first root's archive has only an empty
    // folder, so the search must go on to the second, again without regard to case.
    SetBigFileMode(true);
    CDbFile db;
    ASSERT_TRUE(LoadDbFile("decor\\scene.db", db));
    EXPECT_EQ(db.meshes.count("box"), 1u);
    EXPECT_EQ(db.lights.count("L01"), 1u);
    EXPECT_FALSE(LoadDbFile("decor\\other.db", db));
}

} // namespace
