/*
 * Writes a db file with a slightly bumpy square floor of unit cells, two triangles each, as one
 * mesh and one node that shows it.
 */
#include "testing/collision_floor.h"

#include "testing/db_writer.h"

std::vector<uint8_t> WriteCollisionFloor(int side) {
    CDbBuilder b;
    std::vector<CVector3> positions;
    for (int z = 0; z <= side; ++z)
        for (int x = 0; x <= side; ++x)
            positions.push_back({float(x), 0.05f * float((x * 7 + z * 3) % 5), float(z)});
    std::vector<uint16_t> indices;
    // Vertices lie row by row, side + 1 to a row. The 16-bit index holds up to side 255, whose
    // last vertex is 65535.
    const auto at = [side](int x, int z) { return uint16_t(z * (side + 1) + x); };
    for (int z = 0; z < side; ++z)
        for (int x = 0; x < side; ++x) {
            indices.insert(indices.end(), {at(x, z), at(x + 1, z), at(x, z + 1)});
            indices.insert(indices.end(), {at(x + 1, z), at(x + 1, z + 1), at(x, z + 1)});
        }
    b.AddMesh("Col_floor", std::move(positions), std::move(indices));
    b.AddNode("Col_floor", "", "Col_floor");
    return b.Write();
}
