#pragma once

#include "DecoderConfigPage.h"

#include <QFrame>

class PropertyEditor;
class QCheckBox;
class QLabel;
class QToolButton;

// One decoder row of the decoder page: the enable check box with the decoder's name, a button
// that shows or hides the decoder's option editor, and its description.
class DecoderConfigPage::DecoderItemWidget : public QFrame
{
    Q_OBJECT

public:
    explicit DecoderItemWidget(QWidget *parent = nullptr);

    // Reads the decoder's options and adds their editor, hidden, below the description.
    void buildEditor(QObject *decoder);
    QWidget *editorWidget() const;
    PropertyEditor *propertyEditor() const;

    QString name() const;
    void setName(const QString &name);
    QString description() const;
    void setDescription(const QString &text);
    bool isChecked() const;
    void setChecked(bool checked);
    bool isSelected() const;
    void setSelected(bool selected);

Q_SIGNALS:
    void enableChanged();
    // An option of this decoder was edited.
    void optionsEdited();
    void selected(DecoderConfigPage::DecoderItemWidget *item);

public Q_SLOTS:
    void checkPressed();
    void toggleEditorVisible();

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QCheckBox *m_check;
    QToolButton *m_expand;
    QLabel *m_description;
    PropertyEditor *m_editor;
    QWidget *m_editorWidget = nullptr;
    bool m_selected = false;
};
