<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>QPlatformTheme</name>
    <message>
        <source>Cancel</source>
        <translation>取消（测试目录）</translation>
    </message>
</context>
<context>
    <name>Orvanel</name>
    <message>
        <source>Shared text</source>
        <translation>Qt 的译文</translation>
    </message>
</context>
</TS>
