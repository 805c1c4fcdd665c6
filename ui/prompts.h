#pragma once

#include <QString>

class QWidget;

// The modal questions the windows ask: message boxes and the input box.
// The program shows real dialogs; tests answer with a script of their own.
class Prompts
{
public:
    enum Answer { Ok = 1, Yes = 6, No = 7 };
    enum class Style { Ok, YesNo, YesNoQuestion };

    virtual ~Prompts() = default;
    // An empty title shows the program's own name.
    virtual int messageBox(const QString &text, Style style, const QString &title) = 0;
    // The typed text; empty text on Cancel.
    virtual QString inputBox(const QString &prompt) = 0;
};

// Qt's message boxes and input dialog, modal over the given window.
class DialogPrompts : public Prompts
{
public:
    explicit DialogPrompts(QWidget *owner = nullptr) : m_owner(owner) {}
    void setOwner(QWidget *owner) { m_owner = owner; }

    int messageBox(const QString &text, Style style, const QString &title) override;
    QString inputBox(const QString &prompt) override;

private:
    QWidget *m_owner;
};
