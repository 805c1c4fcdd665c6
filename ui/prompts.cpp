/*
 * Each call builds its dialog on the stack, blocks in exec() and reduces the outcome to an answer
 * code or text.
 */
#include "ui/prompts.h"

#include <QApplication>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

namespace {

QString titleOrProgramName(const QString &title)
{
    return title.isEmpty() ? QApplication::applicationDisplayName() : title;
}

}  // namespace

int DialogPrompts::messageBox(const QString &text, Style style, const QString &title)
{
    QMessageBox box(m_owner);
    box.setWindowTitle(titleOrProgramName(title));
    // Qt would otherwise guess the format and could render tag-like text as markup.
    box.setTextFormat(Qt::PlainText);
    box.setText(text);
    if (style == Style::Ok) {
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return Ok;
    }
    box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
    box.setDefaultButton(QMessageBox::Yes);
    // button() finds these only once setStandardButtons() has made them.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("はい(&Y)"));
    box.button(QMessageBox::No)->setText(QStringLiteral("いいえ(&N)"));
    if (style == Style::YesNoQuestion)
        box.setIcon(QMessageBox::Question);
    // Escape or closing the box counts as No, giving 7.
    return box.exec() == QMessageBox::Yes ? Yes : No;
}

QString DialogPrompts::inputBox(const QString &prompt)
{
    QInputDialog dialog(m_owner);
    dialog.setWindowTitle(QApplication::applicationDisplayName());
    dialog.setLabelText(prompt);
    dialog.setOkButtonText(QStringLiteral("OK"));
    dialog.setCancelButtonText(QStringLiteral("キャンセル"));
    // OK on an empty field gives empty text too, just like Cancel.
    return dialog.exec() == QDialog::Accepted ? dialog.textValue() : QString();
}
