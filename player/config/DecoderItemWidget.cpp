/*
 * Shows one decoder as a row with a check box, a description and an option editor that can be
 * folded out. The row stores nothing itself: it reports check, selection and option edits by
 * signals, and the page that owns it decides what to do with them. buildEditor() must have
 * produced a widget before the expand button has an effect, and it may be called again to show
 * other values.
 */
#include "DecoderItemWidget.h"

#include "PropertyEditor.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

DecoderConfigPage::DecoderItemWidget::DecoderItemWidget(QWidget *parent)
    : QFrame(parent),
      m_check(new QCheckBox),
      m_expand(new QToolButton),
      m_description(new QLabel),
      m_editor(new PropertyEditor(this))
{
    // The frame only reserves the margin; paintEvent() draws a plain widget.
    setFrameStyle(QFrame::Panel | QFrame::Raised);
    setLineWidth(2);

    m_expand->setText(QStringLiteral("+"));
    m_description->setWordWrap(true);
    // Only the user's clicks count as an edit; loading a state into the box is not one.
    connect(m_check, &QCheckBox::clicked, this, &DecoderItemWidget::enableChanged);
    // A press comes before the click, so the row is selected by the time its new check state is
    // reported.
    connect(m_check, &QCheckBox::pressed, this, &DecoderItemWidget::checkPressed);
    connect(m_expand, &QToolButton::clicked, this, &DecoderItemWidget::toggleEditorVisible);
    connect(m_editor, &PropertyEditor::edited, this, &DecoderItemWidget::optionsEdited);

    auto *layout = new QVBoxLayout(this);
    auto *header = new QHBoxLayout;
    header->addWidget(m_check);
    header->addStretch();
    header->addWidget(m_expand);
    layout->addLayout(header);
    layout->addWidget(m_description);
}

// The properties are read before the controls are built. If no widget results, an editor from an
// earlier call stays in place.
void DecoderConfigPage::DecoderItemWidget::buildEditor(QObject *decoder)
{
    m_editor->getProperties(decoder);
    QWidget *widget = m_editor->buildUi(decoder);
    if (!widget)
        return;
    const bool shown = m_editorWidget && m_editorWidget->isVisible();
    // Deleting the widget also takes it out of the layout; on the first call there is none to
    // delete.
    delete m_editorWidget;
    m_editorWidget = widget;
    m_editorWidget->setEnabled(true);
    layout()->addWidget(m_editorWidget);
    // A rebuilt editor (the stored options changed) stays open if it was.
    m_editorWidget->setVisible(shown);
}

QWidget *DecoderConfigPage::DecoderItemWidget::editorWidget() const
{
    return m_editorWidget;
}

PropertyEditor *DecoderConfigPage::DecoderItemWidget::propertyEditor() const
{
    return m_editor;
}

// The check box label is the only copy of the name. The page uses it to look up the decoder and as
// the key for its options, so it must remain the registry's spelling.
QString DecoderConfigPage::DecoderItemWidget::name() const
{
    return m_check->text();
}

void DecoderConfigPage::DecoderItemWidget::setName(const QString &name)
{
    m_check->setText(name);
}

QString DecoderConfigPage::DecoderItemWidget::description() const
{
    return m_description->text();
}

void DecoderConfigPage::DecoderItemWidget::setDescription(const QString &text)
{
    m_description->setText(text);
}

bool DecoderConfigPage::DecoderItemWidget::isChecked() const
{
    return m_check->isChecked();
}

void DecoderConfigPage::DecoderItemWidget::setChecked(bool checked)
{
    m_check->setChecked(checked);
}

bool DecoderConfigPage::DecoderItemWidget::isSelected() const
{
    return m_selected;
}

// Sends no signal, so the page can clear the former selection without being called back.
void DecoderConfigPage::DecoderItemWidget::setSelected(bool selected)
{
    m_selected = selected;
    update();
}

void DecoderConfigPage::DecoderItemWidget::checkPressed()
{
    setSelected(true);
    Q_EMIT selected(this);
}

void DecoderConfigPage::DecoderItemWidget::toggleEditorVisible()
{
    if (!m_editorWidget)
        return;
    // isHidden(), not isVisible(): the row itself may not be on screen yet.
    const bool show = m_editorWidget->isHidden();
    m_editorWidget->setVisible(show);
    // The sign changes only when the button's own signal led here; a direct call has no sender,
    // and the cast then gives null.
    if (auto *button = qobject_cast<QToolButton *>(sender()))
        button->setText(show ? QStringLiteral("-") : QStringLiteral("+"));
    // Lets the surrounding content take the height the editor has gained or lost.
    if (parentWidget())
        parentWidget()->adjustSize();
}

// Pressing the row outside its check box selects it as well, without changing the check mark.
void DecoderConfigPage::DecoderItemWidget::mousePressEvent(QMouseEvent *event)
{
    checkPressed();
    QFrame::mousePressEvent(event);
}

void DecoderConfigPage::DecoderItemWidget::paintEvent(QPaintEvent *event)
{
    // The translucent fill goes first so that the frame is drawn over it. The block ends this
    // painter before the base class paints, as a widget allows only one active painter at a time.
    if (m_selected) {
        QPainter painter(this);
        painter.fillRect(rect(), QColor(0, 100, 200, 100));
    }
    QFrame::paintEvent(event);
}
