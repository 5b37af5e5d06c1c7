// The statement builder's rewrite of named parameters (":name") into
// positional ones ("?"): text in quotes and comments stays as it is, every
// name taken is a whole name, and the rewrite leaves nothing to rewrite.
#include "fuzz/fuzz_support.h"

#include "library/Database.h"

namespace {
bool IsName(const QString& name) {
    if (name.isEmpty() || !(name[0].isLetter() || name[0] == '_')) return false;
    for (const QChar c : name) {
        if (!(c.isLetterOrNumber() || c == '_')) return false;
    }
    return true;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString sql = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const TPositionalSql positional = ToPositionalParams(sql);

    qsizetype removed = 0;
    for (const QString& name : positional.Names) {
        FUZZ_CHECK(IsName(name), sql + " gave the name " + name);
        FUZZ_CHECK(sql.contains(':' + name), sql + " gave the name " + name);
        removed += name.size();
    }
    // Each ":name" became one "?"; everything else is copied.
    FUZZ_CHECK(positional.Sql.size() == sql.size() - removed, sql + " became " + positional.Sql);
    FUZZ_CHECK(positional.Sql.count('?') == sql.count('?') + positional.Names.size(), sql + " became " + positional.Sql);
    if (!sql.contains(':')) FUZZ_CHECK(positional.Sql == sql, sql + " became " + positional.Sql);

    const TPositionalSql again = ToPositionalParams(positional.Sql);
    FUZZ_CHECK(again.Names.isEmpty() && again.Sql == positional.Sql, sql + " became " + positional.Sql);
    return 0;
}
