#include "base/filenames.h"

#include "base/localfiles.h"
#include "base/pathcodec.h"

#include <algorithm>
#include <vector>

namespace filenames {

QString joinPath(const QString &folder, const QString &name)
{
    if (folder.endsWith(u'/'))
        return folder + name;
    return folder + u'/' + name;
}

namespace {

bool sameLetter(QChar a, QChar b)
{
    return a == b || a.toCaseFolded() == b.toCaseFolded();
}

// One wildcard pattern against the whole name. On a mismatch the last "*"
// takes one more character and the match goes on from there; this never
// needs more than one retry point, so long names cost no backtracking.
bool matchesWildcard(QStringView wildcard, QStringView name)
{
    qsizetype w = 0, n = 0;
    qsizetype starAt = -1, resumeAt = 0;
    while (n < name.size()) {
        if (w < wildcard.size() && wildcard[w] == u'*') {
            starAt = w++;
            resumeAt = n;
        } else if (w < wildcard.size()
                   && (wildcard[w] == u'?' || sameLetter(wildcard[w], name[n]))) {
            ++w;
            ++n;
        } else if (starAt >= 0) {
            w = starAt + 1;
            n = ++resumeAt;
        } else {
            return false;
        }
    }
    while (w < wildcard.size() && wildcard[w] == u'*')
        ++w;
    return w == wildcard.size();
}

}  // namespace

bool matchesPattern(QStringView pattern, QStringView name)
{
    for (QStringView wildcard : pattern.tokenize(u';', Qt::SkipEmptyParts)) {
        if (matchesWildcard(wildcard, name))
            return true;
    }
    return false;
}

namespace {

// Ignoring letter case first, then with it.
int compareListed(const QString &a, const QString &b)
{
    const int folded = a.compare(b, Qt::CaseInsensitive);
    return folded != 0 ? folded : a.compare(b);
}

}  // namespace

// A name that is not UTF-8 takes its place by what the list shows, its
// Shift-JIS reading for one; names shown alike keep a fixed order.
void sortNames(QStringList &names)
{
    std::vector<std::pair<QString, QString>> shownAndNames;
    shownAndNames.reserve(size_t(names.size()));
    for (const QString &name : names)
        shownAndNames.emplace_back(pathcodec::displayName(name), name);
    std::sort(shownAndNames.begin(), shownAndNames.end(), [](const auto &a, const auto &b) {
        const int shown = compareListed(a.first, b.first);
        return shown != 0 ? shown < 0 : a.second < b.second;
    });
    for (qsizetype i = 0; i < names.size(); ++i)
        names[i] = shownAndNames[size_t(i)].second;
}

QStringList matchingFiles(const QString &folder, QStringView pattern)
{
    QStringList names = localfiles::entryNames(folder, localfiles::Entries::Files);
    names.removeIf([&](const QString &name) { return !matchesPattern(pattern, name); });
    sortNames(names);
    return names;
}

QStringList subfolders(const QString &folder)
{
    QStringList names = localfiles::entryNames(folder, localfiles::Entries::Folders);
    sortNames(names);
    return names;
}

bool canList(const QString &folder)
{
    return localfiles::canList(folder);
}

}  // namespace filenames
