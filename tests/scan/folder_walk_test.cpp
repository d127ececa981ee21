/*
 * Tests a recursive folder walk against real trees on disk: what it reports, in what order, and
 * how it handles links, dot names, unreadable folders, names that are not text and a caller that
 * stops it. Each test builds a FolderTree, or raw paths through POSIX calls, and runs
 * WalkFolderTree with a FolderWalkHooks. The hook fileFound collects each reported path and
 * letEventsRun decides at each pause whether the walk goes on. The collected list is then compared
 * with paths built from the same tree. The Walk helper covers the usual case; tests that need raw
 * bytes or a counted stop set the hooks themselves.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include <QDir>
#include <QFile>
#include <QTest>

#include "scan/folder_walk.h"
#include "tests/scan/folder_tree.h"

using tunvell::FolderWalkHooks;
using tunvell::PathOfText;
using tunvell::ShownPath;
using tunvell::SongPath;
using tunvell::StoredBytes;
using tunvell::WalkFolderTree;
using tunvell::testing::FolderTree;

namespace {

// Runs a walk from `root` (given without a final separator) and returns what
// it found, in order.
QStringList Walk(const QString& root, bool* finished = nullptr) {
    QStringList found;
    FolderWalkHooks hooks;
    hooks.fileFound = [&found](const SongPath& path) { found.append(ShownPath(path)); };
    // Answering true at every pause lets the walk run to its end; stopping is tested separately in
    // theCallerCanEndTheWalkAtAnyPause.
    hooks.letEventsRun = [] { return true; };
    // Callers give the root without a final separator and exactly one '/' is added here, so
    // reported paths line up with FolderTree::Path, which joins root, '/' and the relative path.
    const bool ran = WalkFolderTree(PathOfText(root + QLatin1Char('/')), hooks);
    // The walk's result is only handed out when a pointer is given, so most tests can ignore
    // whether it finished.
    if (finished != nullptr) {
        *finished = ran;
    }
    return found;
}

// Used where a test checks which paths were found but not their order, since sibling order comes
// from the file system.
QStringList Sorted(QStringList list) {
    list.sort();
    return list;
}

// Creates a symbolic link at `link` pointing to `target`; the target need not exist, which the
// dangling-link case relies on, and a failure message names the link.
void Link(const QString& target, const QString& link) {
    QVERIFY2(
        ::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0,
        qPrintable(link));
}

// Switches the effective user to "nobody" for its life, so that permissions
// bind even when the tests run as root.
class AsNobody {
public:
    // Only a process whose effective user is root switches; for any other user permissions already
    // apply and switched_ stays false.
    AsNobody() {
        if (::geteuid() == 0) {
            // switched_ records whether the switch succeeded, so the destructor restores root only
            // when it really happened.
            switched_ = ::seteuid(65534) == 0;
        }
    }
    // Going back to root lets the test restore modes and lets the temporary tree be removed; the
    // result of seteuid is discarded here.
    ~AsNobody() {
        if (switched_) {
            (void)::seteuid(0);
        }
    }
    // Not copyable, so exactly one object restores the effective user.
    AsNobody(const AsNobody&) = delete;
    AsNobody& operator=(const AsNobody&) = delete;

private:
    bool switched_ = false;
};

}  // namespace

class FolderWalkTest : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Inside each folder, the contents of all subfolders are reported before that folder's own
    // files: sub/deeper/x.txt precedes sub/inner.mp3, which precedes the root's z.mp3. Files that
    // are not mp3 are reported too.
    void subfoldersComeBeforeFilesAtEveryLevel() {
        const FolderTree tree({QStringLiteral("z.mp3"), QStringLiteral("sub/inner.mp3"),
                               QStringLiteral("sub/deeper/x.txt")});
        QCOMPARE(Walk(tree.Root()),
                 tree.Paths({QStringLiteral("sub/deeper/x.txt"), QStringLiteral("sub/inner.mp3"),
                             QStringLiteral("z.mp3")}));
    }

    // Six folders and six files at one level; the expected order is rebuilt from QDir's Unsorted
    // listings, folders first, so the test holds whatever order the file system returns rather
    // than any name order.
    void siblingsComeInTheFileSystemsOwnOrder() {
        FolderTree tree;
        for (int i = 0; i < 6; ++i) {
            tree.Add({QStringLiteral("d%1/in.mp3").arg(i), QStringLiteral("f%1.mp3").arg(i)});
        }
        const QDir root(tree.Root());
        QStringList expected;
        for (const QString& folder :
             root.entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Unsorted)) {
            expected.append(tree.Path(folder + QStringLiteral("/in.mp3")));
        }
        for (const QString& file : root.entryList(QDir::Files, QDir::Unsorted)) {
            expected.append(tree.Path(file));
        }
        QCOMPARE(Walk(tree.Root()), expected);
    }

    // A name starting with '.' is skipped together with everything below it (.cache, music/.git),
    // and "..." counts as such a name; a dot later in the name, as in a.b.c, does not.
    void namesStartingWithADotAreSkipped() {
        const FolderTree tree({QStringLiteral(".cache/inside.mp3"), QStringLiteral(".hidden.mp3"),
                               QStringLiteral("..."), QStringLiteral("music/.git/x"),
                               QStringLiteral("music/a.mp3"), QStringLiteral("a.b.c")});
        QCOMPARE(Sorted(Walk(tree.Root())),
                 tree.Paths({QStringLiteral("a.b.c"), QStringLiteral("music/a.mp3")}));
    }

    // A link to a file is reported under the link's own path, a link to a folder is entered like a
    // folder, and a dangling link and a named pipe are still reported; every path goes through the
    // names in this tree, never the targets.
    void everyKindOfFileIsListedAndLinksCountAsWhatTheyPointTo() {
        const FolderTree outside({QStringLiteral("far.mp3"), QStringLiteral("elsewhere/away.mp3")});
        const FolderTree tree({QStringLiteral("plain.mp3")});
        Link(outside.Path(QStringLiteral("far.mp3")), tree.Path(QStringLiteral("file-link.mp3")));
        Link(outside.Path(QStringLiteral("elsewhere")), tree.Path(QStringLiteral("folder-link")));
        Link(tree.Path(QStringLiteral("gone")), tree.Path(QStringLiteral("dangling.mp3")));
        QCOMPARE(::mkfifo(QFile::encodeName(tree.Path(QStringLiteral("pipe"))).constData(), 0600),
                 0);

        const QStringList found = Walk(tree.Root());
        // folder-link/away.mp3 is the only path under a subfolder, so the folders-first order puts
        // it at the front.
        QCOMPARE(found.first(), tree.Path(QStringLiteral("folder-link/away.mp3")));
        QCOMPARE(Sorted(found),
                 tree.Paths({QStringLiteral("dangling.mp3"), QStringLiteral("file-link.mp3"),
                             QStringLiteral("folder-link/away.mp3"), QStringLiteral("pipe"),
                             QStringLiteral("plain.mp3")}));
    }

    // Links back to the root, to a folder itself, and twice into one outside folder must neither
    // loop nor repeat: the walk finishes with three files, shared.mp3 appearing once.
    void eachRealFolderIsEnteredOncePerWalk() {
        const FolderTree outside({QStringLiteral("shared.mp3")});
        const FolderTree tree({QStringLiteral("a/one.mp3"), QStringLiteral("b/two.mp3")});
        Link(tree.Root(), tree.Path(QStringLiteral("a/up")));  // to an ancestor
        Link(tree.Path(QStringLiteral("b")), tree.Path(QStringLiteral("b/self")));  // to itself
        Link(outside.Root(), tree.Path(QStringLiteral("a/left")));                  // two ways into
        Link(outside.Root(), tree.Path(QStringLiteral("b/right")));  // the same folder

        bool finished = false;
        const QStringList found = Walk(tree.Root(), &finished);
        QVERIFY(finished);
        QCOMPARE(found.size(), 3);
        QVERIFY(found.contains(tree.Path(QStringLiteral("a/one.mp3"))));
        QVERIFY(found.contains(tree.Path(QStringLiteral("b/two.mp3"))));
        // Whether shared.mp3 is reached through a/left or b/right depends on the walk order, so
        // only its count is checked.
        QCOMPARE(found.filter(QStringLiteral("/shared.mp3")).size(), 1);

        // A new walk starts afresh.
        QCOMPARE(Walk(tree.Root()).size(), 3);
    }

    // A folder the walking user cannot open adds nothing, not even the file in its subfolder, and
    // the walk goes on to z/ and the root's 5.mp3.
    void aFolderThatCannotBeListedAddsNothingAndSiblingsGoOn() {
        const FolderTree tree({QStringLiteral("a/1.mp3"), QStringLiteral("locked/2.mp3"),
                               QStringLiteral("locked/deeper/3.mp3"), QStringLiteral("z/4.mp3"),
                               QStringLiteral("5.mp3")});
        // The root is made readable by everyone so that, as nobody, locked/ is the only folder
        // that cannot be opened.
        QVERIFY(::chmod(QFile::encodeName(tree.Root()).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(tree.Path(QStringLiteral("locked"))).constData(), 0) ==
                0);
        QStringList found;
        {
            // Scoped so the effective user is back to root before locked/ gets its mode restored
            // for removal.
            const AsNobody nobody;
            // If nobody can still open locked/, the test can show nothing and is skipped; the mode
            // is restored first so the tree can be deleted, and leaving the scope still restores
            // the user.
            const int probe =
                ::open(QFile::encodeName(tree.Path(QStringLiteral("locked"))).constData(),
                       O_RDONLY | O_DIRECTORY);
            if (probe >= 0) {
                ::close(probe);
                ::chmod(QFile::encodeName(tree.Path(QStringLiteral("locked"))).constData(), 0700);
                QSKIP("permissions do not bind for this user");
            }
            found = Walk(tree.Root());
        }
        ::chmod(QFile::encodeName(tree.Path(QStringLiteral("locked"))).constData(), 0700);
        QCOMPARE(Sorted(found), tree.Paths({QStringLiteral("5.mp3"), QStringLiteral("a/1.mp3"),
                                            QStringLiteral("z/4.mp3")}));
    }

    // Names that are not valid UTF-8 are reported by their exact bytes, read through StoredBytes
    // rather than as text; the Chinese name is checked by its encoded bytes as well.
    void namesThatAreNotTextAreReportedByTheirBytes() {
        const FolderTree tree({QStringLiteral("歌曲.mp3")});
        const QByteArray root = QFile::encodeName(tree.Root());
        // These names are built as byte strings and created with POSIX calls, because a QString
        // path cannot carry them.
        const QByteArray badFile = root + "/bad\xff\xfe.mp3";
        const QByteArray badFolder = root + "/\xc3(folder";
        QVERIFY(::close(::open(badFile.constData(), O_CREAT | O_WRONLY, 0600)) == 0);
        QVERIFY(::mkdir(badFolder.constData(), 0700) == 0);
        QVERIFY(::close(::open((badFolder + "/inside.mp3").constData(), O_CREAT | O_WRONLY,
                               0600)) == 0);

        QList<QByteArray> found;
        FolderWalkHooks hooks;
        hooks.fileFound = [&found](const SongPath& path) { found.append(StoredBytes(path)); };
        hooks.letEventsRun = [] { return true; };
        // Unlike Walk, the root is passed here without a trailing separator; the reported bytes
        // still join folder and name with a single '/'.
        QVERIFY(WalkFolderTree(PathOfText(tree.Root()), hooks));
        // Qt cannot remove these names itself.
        ::unlink((badFolder + "/inside.mp3").constData());
        ::rmdir(badFolder.constData());
        ::unlink(badFile.constData());
        // The folder first, then the files in the order the system lists them.
        QCOMPARE(found.size(), 3);
        // The odd folder's file comes first because folders come before files; the two root files
        // come in the system's order, so the rest is sorted before comparing.
        QCOMPARE(found[0], badFolder + "/inside.mp3");
        std::sort(found.begin() + 1, found.end());
        QCOMPARE(found[1], badFile);
        QCOMPARE(found[2], QFile::encodeName(tree.Path(QStringLiteral("歌曲.mp3"))));
    }

    // Each pause is one call to letEventsRun; the rows stop the walk at the first, second or third
    // pause, or never.
    void theCallerCanEndTheWalkAtAnyPause_data() {
        QTest::addColumn<int>("stopAtPause");
        QTest::addColumn<QStringList>("expected");
        QTest::addColumn<bool>("finished");
        // Pauses: 1 at the root, 2 entering a/, 3 after a/.
        QTest::newRow("at the root") << 1 << QStringList() << false;
        QTest::newRow("entering a subfolder") << 2 << QStringList() << false;
        // Stopping at the third pause keeps a/1.mp3, found before it, but loses b.mp3, not yet
        // reached; any stopped walk returns false.
        QTest::newRow("after a subfolder") << 3 << QStringList{QStringLiteral("a/1.mp3")} << false;
        QTest::newRow("never") << 0
                               << QStringList{QStringLiteral("a/1.mp3"), QStringLiteral("b.mp3")}
                               << true;
    }
    void theCallerCanEndTheWalkAtAnyPause() {
        QFETCH(int, stopAtPause);
        QFETCH(QStringList, expected);
        QFETCH(bool, finished);
        const FolderTree tree({QStringLiteral("a/1.mp3"), QStringLiteral("b.mp3")});
        QStringList found;
        int pauses = 0;
        FolderWalkHooks hooks;
        hooks.fileFound = [&found](const SongPath& path) { found.append(ShownPath(path)); };
        // Returns false exactly at the pause numbered stopAtPause; with 0 the counter, which
        // starts at 1, never matches and the walk runs to its end.
        hooks.letEventsRun = [&] { return ++pauses != stopAtPause; };
        QCOMPARE(WalkFolderTree(PathOfText(tree.Root() + QLatin1Char('/')), hooks), finished);
        QCOMPARE(found, tree.Paths(expected));
        // Checks that no pause follows the one that stopped the walk; a walk that was never
        // stopped has no fixed pause count here.
        if (stopAtPause != 0) {
            QCOMPARE(pauses, stopAtPause);
        }
    }

    // A root that does not exist yields no files and still counts as a finished walk.
    void aMissingFolderListsNothing() {
        const FolderTree tree;
        bool finished = false;
        QVERIFY(Walk(tree.Path(QStringLiteral("nowhere")), &finished).isEmpty());
        QVERIFY(finished);
    }
};

// The walk needs no widgets, so a main without a GUI is enough.
QTEST_GUILESS_MAIN(FolderWalkTest)
#include "folder_walk_test.moc"
