/*
 * Computes the transform that carries points from b's space into a's; a mask other than kRotation
 * or kAll leaves it the identity.
 */
#include "engine3d/transform.h"

#include "engine3d/frame.h"

void CTransform::SetRelative(CFrame& a, CFrame& b, int mask) {
    T.Clear();
    M.SetIdentity();
    s = 1.0f;
    a.UpdateWorld();
    b.UpdateWorld();
    const CQuat& qa = a.GetWorldRotation();
    const CQuat& qb = b.GetWorldRotation();
    if (mask == kRotation) {
        M.SetFromQuat(qa.ConjugateMul(qb));
    } else if (mask == kAll) {
        const float sa = a.GetWorldScale() == 0.0f ? 1.0f : a.GetWorldScale();
        const float sb = b.GetWorldScale() == 0.0f ? 1.0f : b.GetWorldScale();
        T = qa.InvRotate(b.GetWorldPosition().Sub(a.GetWorldPosition()).Scale(1.0f / sa));
        M.SetFromQuat(qa.ConjugateMul(qb));
        // M ends up holding rotation times scale: sa 2 and sb 1 give 0.5.
        const float ratio = sb / sa;
        for (auto& row : M.m)
            for (float& element : row) element *= ratio;
        s = ratio == 0.0f ? 1.0f : ratio;
    }
}
