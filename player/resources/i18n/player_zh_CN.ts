<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="zh_CN">
<context>
    <name>AVFilterConfigPage</name>
    <message>
        <source>Video</source>
        <translation>视频</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>音频</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>启用</translation>
    </message>
    <message>
        <source>Registered</source>
        <translation>已注册的</translation>
    </message>
    <message>
        <source>filters</source>
        <translation>滤镜</translation>
    </message>
    <message>
        <source>Parameters</source>
        <translation>参数</translation>
    </message>
</context>
<context>
    <name>AVFormatConfigPage</name>
    <message>
        <source>Enable</source>
        <translation>启用</translation>
    </message>
    <message>
        <source>options</source>
        <translation>选项</translation>
    </message>
    <message>
        <source>Reduce buffering</source>
        <translation>减少缓冲</translation>
    </message>
    <message>
        <source>0: auto</source>
        <translation>0: 自动</translation>
    </message>
    <message>
        <source>0: auto. how many microseconds are analyzed to probe the input</source>
        <translation>0: 自动。探测输入时分析多少微秒</translation>
    </message>
    <message>
        <source>Probe size</source>
        <translation>探测大小</translation>
    </message>
    <message>
        <source>Max analyze duration</source>
        <translation>最大分析时长</translation>
    </message>
    <message>
        <source>Extra</source>
        <translation>额外选项</translation>
    </message>
    <message>
        <source>AVFormat</source>
        <translation>解复用 (AVFormat)</translation>
    </message>
</context>
<context>
    <name>CaptureConfigPage</name>
    <message>
        <source>Browse</source>
        <translation>浏览</translation>
    </message>
    <message>
        <source>Save dir</source>
        <translation>保存目录</translation>
    </message>
    <message>
        <source>Save format</source>
        <translation>保存格式</translation>
    </message>
    <message>
        <source>Quality</source>
        <translation>质量</translation>
    </message>
    <message>
        <source>Capture</source>
        <translation>截图</translation>
    </message>
</context>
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
    <name>ControlBar</name>
    <message>
        <source>Current time</source>
        <translation>当前时间</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>时长</translation>
    </message>
    <message>
        <source>Speed. Ctrl+Up/Down</source>
        <translation>速度。Ctrl+上/下</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
</context>
<context>
    <name>DecoderConfigPage</name>
    <message>
        <source>Video decoder config page</source>
        <translation>视频解码器设置页</translation>
    </message>
    <message>
        <source>Decoder</source>
        <translation>解码器</translation>
    </message>
    <message>
        <source>Priorities</source>
        <translation>优先级</translation>
    </message>
    <message>
        <source>reopen is required</source>
        <translation>需要重新打开</translation>
    </message>
    <message>
        <source>Up</source>
        <translation>上移</translation>
    </message>
    <message>
        <source>Down</source>
        <translation>下移</translation>
    </message>
    <message>
        <source>Not available on this system</source>
        <translation>在此系统上不可用</translation>
    </message>
</context>
<context>
    <name>EventFilter</name>
    <message>
        <source>Open a video</source>
        <translation>打开视频</translation>
    </message>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
</context>
<context>
    <name>MainWindow</name>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Aspect ratio</source>
        <translation>宽高比</translation>
    </message>
    <message>
        <source>Open an external audio track</source>
        <translation>打开外部音轨</translation>
    </message>
    <message>
        <source>not availabe on your platform!</source>
        <translation>在您的平台上不可用！</translation>
    </message>
    <message>
        <source>Can not use this renderer</source>
        <translation>无法使用该渲染器</translation>
    </message>
    <message>
        <source>Open a subtitle file</source>
        <translation>打开字幕文件</translation>
    </message>
    <message>
        <source>Video renderer is </source>
        <translation>视频渲染器</translation>
    </message>
    <message>
        <source>Open a media file</source>
        <translation>打开媒体文件</translation>
    </message>
    <message>
        <source>No media</source>
        <translation>无媒体</translation>
    </message>
    <message>
        <source>Loading...</source>
        <translation>加载中...</translation>
    </message>
    <message>
        <source>Loaded</source>
        <translation>已加载</translation>
    </message>
    <message>
        <source>Stalled</source>
        <translation>停滞</translation>
    </message>
    <message>
        <source>Buffering...</source>
        <translation>缓冲中...</translation>
    </message>
    <message>
        <source>Buffered</source>
        <translation>已缓冲</translation>
    </message>
    <message>
        <source>Invalid meida</source>
        <translation>无效的媒体</translation>
    </message>
    <message>
        <source>Player error</source>
        <translation>播放器错误</translation>
    </message>
</context>
<context>
    <name>MiscPage</name>
    <message>
        <source>Preview</source>
        <translation>预览</translation>
    </message>
    <message>
        <source>Abort</source>
        <translation>中止</translation>
    </message>
    <message>
        <source>size</source>
        <translation>尺寸</translation>
    </message>
    <message>
        <source>Force fps</source>
        <translation>强制帧率</translation>
    </message>
    <message>
        <source>Ignore</source>
        <translation>忽略</translation>
    </message>
    <message>
        <source>Progress update interval</source>
        <translation>进度更新间隔</translation>
    </message>
    <message>
        <source>Buffer frames</source>
        <translation>缓冲帧数</translation>
    </message>
    <message>
        <source>Timeout</source>
        <translation>超时</translation>
    </message>
    <message>
        <source>s</source>
        <translation>秒</translation>
    </message>
    <message>
        <source>OpenGL type</source>
        <translation>OpenGL 类型</translation>
    </message>
    <message>
        <source>Windows only</source>
        <translation>仅限 Windows</translation>
    </message>
    <message>
        <source>OpenGLES is Used by DXVA Zero Copy</source>
        <translation>DXVA 零拷贝使用 OpenGLES</translation>
    </message>
    <message>
        <source>D3D9 has performance if ZeroCopy is disabled or for software decoders</source>
        <translation>禁用零拷贝或使用软件解码器时 D3D9 性能更好</translation>
    </message>
    <message>
        <source>RESTART REQUIRED</source>
        <translation>需要重新启动</translation>
    </message>
    <message>
        <source>Currently only works for Qt&gt;=5.5 XCB build</source>
        <translation>目前仅适用于 Qt&gt;=5.5 的 XCB 版本</translation>
    </message>
    <message>
        <source>Misc</source>
        <translation>其他</translation>
    </message>
</context>
<context>
    <name>OptionsMenu</name>
    <message>
        <source>Open</source>
        <translation>打开</translation>
    </message>
    <message>
        <source>Play list</source>
        <translation>播放列表</translation>
    </message>
    <message>
        <source>History</source>
        <translation>历史记录</translation>
    </message>
    <message>
        <source>About</source>
        <translation>关于</translation>
    </message>
    <message>
        <source>Help</source>
        <translation>帮助</translation>
    </message>
    <message>
        <source>Donate</source>
        <translation>捐赠</translation>
    </message>
    <message>
        <source>Setup</source>
        <translation>设置</translation>
    </message>
    <message>
        <source>Audio track</source>
        <translation>音轨</translation>
    </message>
    <message>
        <source>Color space</source>
        <translation>色彩空间</translation>
    </message>
    <message>
        <source>Decoder</source>
        <translation>解码器</translation>
    </message>
    <message>
        <source>Speed</source>
        <translation>速度</translation>
    </message>
    <message>
        <source>Repeat</source>
        <translation>重复</translation>
    </message>
    <message>
        <source>Enable</source>
        <translation>启用</translation>
    </message>
    <message>
        <source>infinity</source>
        <translation>无限</translation>
    </message>
    <message>
        <source>Times</source>
        <translation>次数</translation>
    </message>
    <message>
        <source>negative value means from the end</source>
        <translation>负值表示从末尾算起</translation>
    </message>
    <message>
        <source>From</source>
        <translation>从</translation>
    </message>
    <message>
        <source>To</source>
        <translation>到</translation>
    </message>
    <message>
        <source>Clock</source>
        <translation>时钟</translation>
    </message>
    <message>
        <source>Auto</source>
        <translation>自动</translation>
    </message>
    <message>
        <source>Take effect in next playback</source>
        <translation>下次播放时生效</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>音频</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>视频</translation>
    </message>
    <message>
        <source>Subtitle</source>
        <translation>字幕</translation>
    </message>
    <message>
        <source>Auto load</source>
        <translation>自动加载</translation>
    </message>
    <message>
        <source>FFmpeg supports more subtitles but only render plain text</source>
        <translation>FFmpeg 支持更多字幕格式，但只渲染纯文本</translation>
    </message>
    <message>
        <source>LibASS supports ass styles</source>
        <translation>LibASS 支持 ass 样式</translation>
    </message>
    <message>
        <source>Engine</source>
        <translation>引擎</translation>
    </message>
    <message>
        <source>Auto detect</source>
        <translation>自动检测</translation>
    </message>
    <message>
        <source>System</source>
        <translation>系统</translation>
    </message>
    <message>
        <source>Auto detect requires libchardet</source>
        <translation>自动检测需要 libchardet</translation>
    </message>
    <message>
        <source>Charset</source>
        <translation>字符集</translation>
    </message>
    <message>
        <source>Channel</source>
        <translation>声道</translation>
    </message>
    <message>
        <source>As input</source>
        <translation>同输入</translation>
    </message>
    <message>
        <source>Stereo</source>
        <translation>立体声</translation>
    </message>
    <message>
        <source>Mono (center)</source>
        <translation>单声道（中置）</translation>
    </message>
    <message>
        <source>Left</source>
        <translation>左声道</translation>
    </message>
    <message>
        <source>Right</source>
        <translation>右声道</translation>
    </message>
    <message>
        <source>Aspect ratio</source>
        <translation>宽高比</translation>
    </message>
    <message>
        <source>Window</source>
        <translation>窗口</translation>
    </message>
    <message>
        <source>Custom</source>
        <translation>自定义</translation>
    </message>
    <message>
        <source>Renderer</source>
        <translation>渲染器</translation>
    </message>
    <message>
        <source>External</source>
        <translation>外部</translation>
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
    <name>ShaderPage</name>
    <message>
        <source>Enable</source>
        <translation>启用</translation>
    </message>
    <message>
        <source>Intermediate FBO</source>
        <translation>中间帧缓冲对象</translation>
    </message>
    <message>
        <source>Fragment shader header</source>
        <translation>片段着色器头部</translation>
    </message>
    <message>
        <source>Additional header code</source>
        <translation>附加的头部代码</translation>
    </message>
    <message>
        <source>Fragment shader texel sample function</source>
        <translation>片段着色器纹素采样函数</translation>
    </message>
    <message>
        <source>Shader</source>
        <translation>着色器</translation>
    </message>
</context>
<context>
    <name>StatisticsView</name>
    <message>
        <source>Url</source>
        <translation>地址</translation>
    </message>
    <message>
        <source>Format</source>
        <translation>格式</translation>
    </message>
    <message>
        <source>Bit rate</source>
        <translation>码率</translation>
    </message>
    <message>
        <source>Start time</source>
        <translation>开始时间</translation>
    </message>
    <message>
        <source>Duration</source>
        <translation>时长</translation>
    </message>
    <message>
        <source>Available</source>
        <translation>可用</translation>
    </message>
    <message>
        <source>Codec</source>
        <translation>编解码器</translation>
    </message>
    <message>
        <source>Decoder</source>
        <translation>解码器</translation>
    </message>
    <message>
        <source>Decoder detail</source>
        <translation>解码器详情</translation>
    </message>
    <message>
        <source>Total time</source>
        <translation>总时长</translation>
    </message>
    <message>
        <source>Frames</source>
        <translation>帧数</translation>
    </message>
    <message>
        <source>FPS</source>
        <translation>帧率</translation>
    </message>
    <message>
        <source>FPS Now</source>
        <translation>当前帧率</translation>
    </message>
    <message>
        <source>Pixel format</source>
        <translation>像素格式</translation>
    </message>
    <message>
        <source>Size</source>
        <translation>尺寸</translation>
    </message>
    <message>
        <source>Coded size</source>
        <translation>编码尺寸</translation>
    </message>
    <message>
        <source>GOP size</source>
        <translation>GOP 大小</translation>
    </message>
    <message>
        <source>Sample format</source>
        <translation>采样格式</translation>
    </message>
    <message>
        <source>Sample rate</source>
        <translation>采样率</translation>
    </message>
    <message>
        <source>Channels</source>
        <translation>声道数</translation>
    </message>
    <message>
        <source>Channel layout</source>
        <translation>声道布局</translation>
    </message>
    <message>
        <source>Frame size</source>
        <translation>帧大小</translation>
    </message>
    <message>
        <source>Media info</source>
        <translation>媒体信息</translation>
    </message>
    <message>
        <source>Key</source>
        <translation>项目</translation>
    </message>
    <message>
        <source>Value</source>
        <translation>值</translation>
    </message>
    <message>
        <source>Metadata</source>
        <translation>元数据</translation>
    </message>
    <message>
        <source>Video</source>
        <translation>视频</translation>
    </message>
    <message>
        <source>Audio</source>
        <translation>音频</translation>
    </message>
    <message>
        <source>Ok</source>
        <translation>确定</translation>
    </message>
</context>
<context>
    <name>TVView</name>
    <message>
        <source>Online TV channels</source>
        <translation>网络电视频道</translation>
    </message>
</context>
<context>
    <name>VideoEQConfigPage</name>
    <message>
        <source>Engine</source>
        <translation>引擎</translation>
    </message>
    <message>
        <source>Brightness</source>
        <translation>亮度</translation>
    </message>
    <message>
        <source>Constrast</source>
        <translation>对比度</translation>
    </message>
    <message>
        <source>Hue</source>
        <translation>色调</translation>
    </message>
    <message>
        <source>Saturation</source>
        <translation>饱和度</translation>
    </message>
    <message>
        <source>Global</source>
        <translation>全局</translation>
    </message>
    <message>
        <source>Reset</source>
        <translation>重置</translation>
    </message>
</context>
</TS>
