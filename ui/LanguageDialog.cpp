/*
 * Builds a form with one input for each entry of Language::fields() and turns it back into a
 * Language on confirming. The constructor fills `lines` in field order, with a null where the
 * multi-line source box stands, and collect() reads the inputs back by the same index. confirm()
 * stores an answer only when Language::problem() reports nothing, so ask() returns no value after
 * a cancel.
 */
#include "ui/LanguageDialog.h"

#include "model/Prompter.h"
#include "ui/Basics.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
// What a field looks like when filled in, shown while it is empty.
QString example(const QString &key) {
    static const QHash<QString, QString> examples{
        {QStringLiteral("name"), QStringLiteral("北京话")},
        {QStringLiteral("id"), QStringLiteral("英文字母、数字、_、-，如 Beijing")},
        {QStringLiteral("glottocode"), QStringLiteral("如 beij1234")},
        {QStringLiteral("iso639_3"), QStringLiteral("如 cmn")},
        {QStringLiteral("latitude"), QStringLiteral("十进制度数，北纬为正，如 39.9")},
        {QStringLiteral("longitude"), QStringLiteral("十进制度数，东经为正，如 116.4")},
        {QStringLiteral("recording_date"), QStringLiteral("如 2024-05-01")},
        {QStringLiteral("license"), QStringLiteral("如 CC-BY-4.0")},
    };
    // A key that is not listed gives an empty string, so its field shows no hint.
    return examples.value(key);
}
} // namespace

LanguageDialog::LanguageDialog(QWidget *parent, Prompter *p, const Language &current)
    : QDialog(parent), prompter(p) {
    setWindowTitle(QStringLiteral("语言信息"));
    setFont(basics::st(10));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    layout->addLayout(form);
    QLineEdit *name = nullptr, *id = nullptr;
    for (const Language::Field &f : Language::fields()) {
        const QString key = QLatin1String(f.key);
        if (key == QLatin1String("source")) {
            source = new QPlainTextEdit(current.source, this);
            source->setObjectName(key);
            source->setPlaceholderText(QStringLiteral("一条BibTeX条目（如 @book{zhang2020, title={…}}），或一段文字"));
            // Tab moves on to the next field, as in the one-line fields, instead of typing a tab
            // into the source.
            source->setTabChangesFocus(true);
            source->setMinimumHeight(basics::height(60));
            form->addRow(f.label, source);
            // The null keeps `lines` in step with Language::fields(); without it collect() would
            // read the later fields one place off.
            lines << nullptr;
            continue;
        }
        auto *edit = new QLineEdit(current.*f.member, this);
        edit->setObjectName(key);
        edit->setPlaceholderText(example(key));
        edit->setMinimumWidth(basics::width(260));
        form->addRow(f.label, edit);
        lines << edit;
        if (key == QLatin1String("name")) name = edit;
        if (key == QLatin1String("id")) id = edit;
    }
    // An ID of its own stays; an empty one, or one the name proposed, follows
    // the name until the user types in it.
    idTyped = !current.id.isEmpty() && current.id != Language::propose_id(current.name);
    // setText does not emit textEdited, so a proposal written by the handler below does not count
    // as typing. Both handlers need the loop above to have met the keys "name" and "id".
    connect(id, &QLineEdit::textEdited, this, [this] { idTyped = true; });
    connect(name, &QLineEdit::textEdited, this, [this, id](const QString &text) {
        if (!idTyped) id->setText(Language::propose_id(text));
    });

    auto *buttons = new QDialogButtonBox(this);
    QPushButton *ok = buttons->addButton(QStringLiteral("确定"), QDialogButtonBox::AcceptRole);
    QPushButton *cancel = buttons->addButton(QStringLiteral("取消"), QDialogButtonBox::RejectRole);
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, this, &LanguageDialog::confirm);
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    layout->addWidget(buttons);
    setWindowModality(Qt::ApplicationModal);
}

std::optional<Language> LanguageDialog::ask(QWidget *parent, Prompter *prompter, const Language &current) {
    LanguageDialog dialog(parent, prompter, current);
    // The result code is not needed: only confirm() sets `get`.
    dialog.exec();
    return dialog.get;
}

QWidget *LanguageDialog::field(const char *key) const {
    return findChild<QWidget *>(QLatin1String(key));
}

Language LanguageDialog::collect() const {
    Language l;
    const QVector<Language::Field> &fields = Language::fields();
    // Spaces around a value are dropped before the check, so " cmn " is checked and stored as
    // "cmn".
    for (int k = 0; k < fields.size(); ++k)
        l.*fields[k].member = lines[k] ? lines[k]->text().trimmed() : source->toPlainText().trimmed();
    return l;
}

void LanguageDialog::confirm() {
    const Language l = collect();
    const QString problem = l.problem();
    if (!problem.isEmpty()) {
        prompter->warn(problem, Prompter::Parent::Dialog);
        // Returning without accept() keeps the dialog open with the typed text in place.
        return;
    }
    get = l;
    accept();
}
