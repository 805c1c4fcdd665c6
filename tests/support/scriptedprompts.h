#pragma once

#include "ui/prompts.h"

#include <QQueue>
#include <QStringList>

// Answers the windows' questions from a script and records what was asked:
// "title|text" for every box and "input|prompt" for every input box.
class ScriptedPrompts : public Prompts
{
public:
    QStringList asked;
    QList<Style> styles;
    QQueue<int> answers;  // Yes/No answers; Yes when the queue is empty
    QQueue<QString> typed;  // input box texts; empty text (Cancel) when empty

    int messageBox(const QString &text, Style style, const QString &title) override
    {
        asked << title + u'|' + text;
        styles << style;
        if (style == Style::Ok)
            return Ok;
        return answers.isEmpty() ? Yes : answers.dequeue();
    }

    QString inputBox(const QString &prompt) override
    {
        asked << QStringLiteral("input|") + prompt;
        return typed.isEmpty() ? QString() : typed.dequeue();
    }
};
