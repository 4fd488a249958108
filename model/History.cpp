#include "model/History.h"

#include "model/Log.h"
#include "model/ProjectFile.h"
#include "model/Wordlist.h"

#include <exception>
#include <stdexcept>

namespace {
// The fastest level: a state is compressed after every command, and the
// lowest level already takes a file of 4 MB to a sixth.
constexpr int compression = 1;

void not_kept(const QString &command, const std::exception &e) {
    core_log::write(
        QStringLiteral("cannot keep the state before %1: %2").arg(command, QString::fromLocal8Bit(e.what())));
}
} // namespace

History::Command::Command(History &history, const QString &name) : history_(history) {
    history_.begin(name);
}

History::Command::~Command() { history_.end(); }

qint64 History::bytes() const {
    qint64 n = before_.size();
    for (const auto *steps : {&undo_, &redo_})
        for (const Step &s : *steps) n += s.state.size();
    return n;
}

void History::begin(const QString &name) {
    if (depth_++ > 0) return;
    name_ = name;
    saves_ = wl_.saves;
    before_.clear();
    try {
        place_ = place ? place() : QStringList();
        before_ = ProjectFile::serialize(wl_);
    } catch (const std::exception &e) {
        // The command goes on; it only cannot be undone.
        not_kept(name, e);
    }
}

void History::end() {
    if (--depth_ > 0) return;
    QByteArray before;
    before.swap(before_);
    if (wl_.saves == saves_ || before.isEmpty()) return;
    try {
        redo_.clear();
        push(undo_, Step{name_, place_, before});
        while (int(undo_.size()) > kept) undo_.pop_front();
    } catch (const std::exception &e) {
        not_kept(name_, e);
    }
    notify();
}

void History::push(std::deque<Step> &steps, Step step) {
    if (!steps.empty() && !steps.back().compressed) {
        steps.back().state = qCompress(steps.back().state, compression);
        steps.back().compressed = true;
    }
    steps.push_back(std::move(step));
}

History::Step History::undo() { return move(undo_, redo_); }

History::Step History::redo() { return move(redo_, undo_); }

History::Step History::move(std::deque<Step> &from, std::deque<Step> &to) {
    if (from.empty()) throw std::logic_error("no step to take");
    if (depth_ > 0) throw std::logic_error("undo or redo inside a command");
    const Step &step = from.back();
    const QByteArray state = step.compressed ? qUncompress(step.state) : step.state;
    Step other{step.name, step.place, ProjectFile::serialize(wl_)};
    wl_.restore(state);
    Step taken{step.name, step.place, QByteArray()};
    from.pop_back();
    push(to, std::move(other));
    notify();
    wl_.add_log((&to == &redo_ ? QStringLiteral("撤销 ") : QStringLiteral("重做 ")) + taken.name, QString(), false);
    wl_.save();
    return taken;
}
