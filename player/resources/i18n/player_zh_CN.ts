<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>ConfigDialog</name>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation>取消</translation>
    </message>
    <message>
        <source>Apply</source>
        <translation>应用</translation>
    </message>
</context>
<context>
    <name>PlayList</name>
    <message>
        <source>Click to select multiple</source>
        <translation>点击以选择多项</translation>
    </message>
    <message>
        <source>Clear</source>
        <translation>清空</translation>
    </message>
    <message>
        <source>Remove selected items</source>
        <translation>移除选中的项目</translation>
    </message>
    <message>
        <source>Select files</source>
        <translation>选择文件</translation>
    </message>
</context>
<context>
    <name>QOption</name>
    <message>
        <source> value1 ... valueN</source>
        <translation> 值1 ... 值N</translation>
    </message>
    <message>
        <source> value</source>
        <translation> 值</translation>
    </message>
    <message>
        <source> (default: %1)</source>
        <translation> （默认：%1）</translation>
    </message>
</context>
<context>
    <name>ScreenSaver</name>
    <message>
        <source>Playing a video</source>
        <translation>正在播放视频</translation>
    </message>
</context>
<context>
    <name>TVView</name>
    <message>
        <source>Online TV channels</source>
        <translation>网络电视频道</translation>
    </message>
</context>
</TS>
