/*
 * Holds the state of text blocks and pages and writes each record as one archive block. The two
 * Infos classes keep a state apart from the block or page it describes, while CBDBlocTexte is the
 * block itself. A situation handed to a text record belongs to it from then on and is saved nested
 * inside the record's block.
 */
#include "frontend/db_records.h"

#include "adventure/bj_info.h"
#include "foundation/archive.h"

CBDBlocTexte::CBDBlocTexte(int number) : CNamedObject("Texte", number, 0) {}

CBDBlocTexte::~CBDBlocTexte() = default;

void CBDBlocTexte::SetSituation(BJInfo* situation) {
    // The previous situation is deleted here, so pointers to it obtained earlier become invalid.
    m_pSituation.reset(situation);
}

bool CBDBlocTexte::Save() const {
    bool ok = CArchiveWriter::BeginBlock();
    // The write stands before && ok so that it still runs after an earlier failure; EndBlock is
    // reached either way.
    ok = CArchiveWriter::WriteString("Class ", "CBDBlocTexte") && ok;
    ok = CArchiveWriter::WriteUInt("ID    ", static_cast<unsigned>(GetId())) && ok;
    ok = CArchiveWriter::WriteBool("Active", m_bActive) && ok;
    if (m_pSituation) ok = m_pSituation->Save() && ok;
    return CArchiveWriter::EndBlock() && ok;
}

CPageInfos::CPageInfos(int fiche, int page, bool seen)
    : CNamedObject("page", static_cast<int>(MakeId(fiche, page)), 0), m_Fiche(fiche), m_Page(page),
      m_bSeen(seen) {}

unsigned CPageInfos::MakeId(int fiche, int page) {
    // Fiche 3, page 2 gives 1502. Ids stay distinct as long as pages run from 0 to 499.
    return static_cast<unsigned>(fiche) * 500u + static_cast<unsigned>(page);
}

bool CPageInfos::Save() const {
    const unsigned id = MakeId(m_Fiche, m_Page);
    bool ok = CArchiveWriter::BeginBlock();
    ok = CArchiveWriter::WriteString("Class", "CPageInfos") && ok;
    ok = CArchiveWriter::WriteUInt("ID   ", id) && ok;
    ok = CArchiveWriter::WriteInt("Fiche", m_Fiche) && ok;
    ok = CArchiveWriter::WriteInt("Page ", m_Page) && ok;
    ok = CArchiveWriter::WriteInt("Type ", static_cast<int>(id)) && ok;
    ok = CArchiveWriter::WriteBool("Vue  ", m_bSeen) && ok;
    return CArchiveWriter::EndBlock() && ok;
}

CBlocTexteInfos::CBlocTexteInfos(int number, bool active, BJInfo* situation)
    : CNamedObject("bloctexte", number, 0), m_bActive(active), m_pSituation(situation) {}

CBlocTexteInfos::~CBlocTexteInfos() = default;

void CBlocTexteInfos::SetSituation(BJInfo* situation) {
    m_pSituation.reset(situation);
}

bool CBlocTexteInfos::Save() const {
    bool ok = CArchiveWriter::BeginBlock();
    ok = CArchiveWriter::WriteString("Class", "CBlocTexteInfos") && ok;
    ok = CArchiveWriter::WriteUInt("ID   ", static_cast<unsigned>(GetId())) && ok;
    ok = CArchiveWriter::WriteBool("Active", m_bActive) && ok;
    if (m_pSituation) ok = m_pSituation->Save() && ok;
    return CArchiveWriter::EndBlock() && ok;
}
