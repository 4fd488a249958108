#pragma once

#include <QString>
#include <QStringList>
#include <deque>
#include <functional>
#include <memory>

class Wordlist;

// The user's last commands, to take back ("撤销") and make again ("重做").
// A step holds what its command changed and nothing else: the entries,
// numbers, syllables and morphemes whose fields it changed, as they were
// before and after, the order of the entries and morphemes when it changed,
// and the settings and the language's metadata when they changed, and the
// files of the audio folder it renamed (History::moved). Taking a step back or forward sets
// those values back in place and renames the files back or again; the objects themselves stay, as the word list
// keeps every object it ever made. One step is one user command, however
// many changes and saves it made; a command that changed nothing leaves no
// step. Nobody here saves: the caller of a command, of undo and of redo
// saves once.
class History {
public:
    static constexpr int kept = 100;

    struct Changes;
    struct Step {
        QString name;      // the command as the user saw it ("删除记音")
        QStringList place; // where it was made, as the frame describes it
        std::shared_ptr<const Changes> changes;
    };

    explicit History(Wordlist &wordlist);
    ~History();
    History(const History &) = delete;
    History &operator=(const History &) = delete;

    // A user command from its start to the end of the scope: what it changed
    // becomes the step to undo, and the steps to redo go. Commands started
    // inside another belong to the outer one.
    class Command {
    public:
        Command(History &history, const QString &name);
        ~Command();
        Command(const Command &) = delete;
        Command &operator=(const Command &) = delete;

    private:
        History &history_;
    };

    bool canUndo() const { return !undo_.empty(); }
    bool canRedo() const { return !redo_.empty(); }
    // The step that undo (redo) takes; only while there is one.
    const Step &undoStep() const { return undo_.back(); }
    const Step &redoStep() const { return redo_.back(); }
    int undoCount() const { return int(undo_.size()); }
    int redoCount() const { return int(redo_.size()); }
    // Memory held by the steps and by the copy of the project they are
    // told apart against, in bytes (the objects' own sizes and their texts).
    qint64 bytes() const;

    // Puts the project back as it was before the last command (after the
    // last command undone) and returns that step, now on the other side.
    // The caller saves.
    Step undo();
    Step redo();

    // Puts back what the open command changed so far, as if it had not
    // been given (it goes on, having changed nothing yet), and notes it in
    // the change log. False when no command is open.
    bool take_back();

    // A file of the project's audio folder was renamed from `from` to `to`
    // (both relative to the folder) by the open command: undo renames it
    // back, redo again. Outside a command it belongs to no step.
    void moved(const QString &from, const QString &to);

    // Where the frame stands now, asked at every command's start.
    std::function<QStringList()> place;
    // Told whenever the steps change (a command ended, undo, redo) and when
    // a command is taken back.
    std::function<void()> changed;

    struct Seen;

private:
    void begin(const QString &name);
    void end();
    // Compares the project with the copy of what was last seen, brings the
    // copy up to date, and adds what differed to the open command's changes
    // (none open: the differences belong to no step).
    void look();
    Step move(std::deque<Step> &from, std::deque<Step> &to, bool back);
    void notify() {
        if (changed) changed();
    }

    Wordlist &wl_;
    std::deque<Step> undo_, redo_;
    int depth_ = 0;
    QString name_;
    QStringList place_;
    std::unique_ptr<Seen> seen_;
    std::unique_ptr<Changes> open_; // the open command's changes
};
