/*
 * Implements the operations on the initial → name → year → keys trees. Filing and single removal
 * follow the one path that initialOf gives a name. Single removal leaves emptied levels behind for
 * prune to clear in one later pass, while removeEverywhere walks the whole tree and drops the
 * levels it empties itself. keysFiled and keysUnder only read.
 */
#include "library/LibraryRecord.h"

#include <algorithm>

namespace IndexTrees {

QString initialOf(const QString& name)
{
    if (name.isEmpty())
        return QString();
    // QChar::toUpper maps one unit to one unit, so "nature" and "Nature" both give "N".
    return QString(name.at(0).toUpper());
}

bool file(IndexTree& tree, const QString& name, const QString& year, const ArticleKey& key)
{
    if (name.isEmpty())
        return false;
    // Creates any missing level on the way; a path created here always receives the key, since a
    // new list holds no duplicate, so filing never leaves an empty entry.
    QList<ArticleKey>& keys = tree[initialOf(name)][name][year];
    for (const ArticleKey& present : std::as_const(keys)) {
        if (present.ID == key.ID)
            return false;
    }
    keys.append(key);
    return true;
}

bool remove(IndexTree& tree, const QString& name, const QString& year, const QString& id)
{
    const auto initial = tree.find(initialOf(name));
    if (initial == tree.end())
        return false;
    const auto entry = initial->find(name);
    if (entry == initial->end())
        return false;
    const auto keys = entry->find(year);
    if (keys == entry->end())
        return false;
    for (qsizetype i = 0; i < keys->size(); ++i) {
        if (keys->at(i).ID == id) {
            keys->removeAt(i);
            return true;
        }
    }
    return false;
}

void prune(IndexTree& tree)
{
    // Inner levels are pruned before their parent is checked, so a name whose only year list was
    // empty goes in the same pass, and its initial after it when it was the last name.
    for (auto initial = tree.begin(); initial != tree.end();) {
        for (auto name = initial->begin(); name != initial->end();) {
            // erase returns the iterator after the erased entry, so the loop advances by hand only
            // when nothing was erased.
            for (auto year = name->begin(); year != name->end();)
                year = year->isEmpty() ? name->erase(year) : std::next(year);
            name = name->isEmpty() ? initial->erase(name) : std::next(name);
        }
        initial = initial->isEmpty() ? tree.erase(initial) : std::next(initial);
    }
}

QSet<ArticleKey> keysFiled(const IndexTree& tree)
{
    QSet<ArticleKey> keys;
    // Iterating a QMap yields its values only; the set folds a key filed under several names, as
    // with several authors, into one entry.
    for (const NameMap& names : tree)
        for (const YearMap& years : names)
            for (const QList<ArticleKey>& list : years)
                for (const ArticleKey& key : list)
                    keys.insert(key);
    return keys;
}

int removeEverywhere(IndexTree& tree, const ArticleKey& key)
{
    return removeEverywhere(tree, QSet<ArticleKey>{key});
}

int removeEverywhere(IndexTree& tree, const QSet<ArticleKey>& keys)
{
    struct Place
    {
        QString initial, name, year;
    };
    // Found first through const access: a write access would detach every
    // entry it passes.
    QList<Place> places;
    for (auto initial = tree.cbegin(); initial != tree.cend(); ++initial) {
        for (auto name = initial->cbegin(); name != initial->cend(); ++name) {
            for (auto year = name->cbegin(); year != name->cend(); ++year) {
                if (std::any_of(year->cbegin(), year->cend(),
                                [&](const ArticleKey& filed) { return keys.contains(filed); }))
                    places.append(Place{initial.key(), name.key(), year.key()});
            }
        }
    }
    // Places come in tree order, and a level is removed only once its last recorded year has
    // emptied it, so operator[] below always reaches an existing entry and creates none.
    int removed = 0;
    for (const Place& place : std::as_const(places)) {
        NameMap& names = tree[place.initial];
        YearMap& years = names[place.name];
        QList<ArticleKey>& filed = years[place.year];
        // Takes out every key equal in type and ID, unlike remove(), which takes only the first
        // with a matching ID.
        removed += int(filed.removeIf([&](const ArticleKey& key) { return keys.contains(key); }));
        if (filed.isEmpty())
            years.remove(place.year);
        if (years.isEmpty())
            names.remove(place.name);
        if (names.isEmpty())
            tree.remove(place.initial);
    }
    return removed;
}

namespace {
void appendAllYears(QList<ArticleKey>& out, const YearMap& years)
{
    for (const QList<ArticleKey>& keys : years)
        out.append(keys);
}
} // namespace

QList<ArticleKey> keysUnder(const IndexTree& tree, const QString& initial,
                            const std::optional<QString>& name, const std::optional<QString>& year)
{
    QList<ArticleKey> out;
    const auto names = tree.constFind(initial);
    // A year without a name is refused rather than matched across all names.
    if (names == tree.cend() || (year && !name))
        return out;
    if (!name) {
        for (const YearMap& years : *names)
            appendAllYears(out, years);
        return out;
    }
    const auto years = names->constFind(*name);
    if (years == names->cend())
        return out;
    if (!year) {
        appendAllYears(out, *years);
        return out;
    }
    // value() gives an empty list when the year is absent.
    return years->value(*year);
}

} // namespace IndexTrees
