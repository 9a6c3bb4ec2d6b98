#version 440

// The backdrop's softening in one pass: a Gaussian blur over 4 px either way, then the colour
// pulled part of the way towards its grey. The source is premultiplied, and so is the result.

layout(location = 0) in vec2 qt_TexCoord0;
layout(location = 0) out vec4 fragColor;

layout(std140, binding = 0) uniform buf {
    mat4 qt_Matrix;
    float qt_Opacity;
    vec2 texelStep;
    float desaturation;
};

layout(binding = 1) uniform sampler2D source;

void main()
{
    vec4 sum = vec4(0.0);
    float total = 0.0;
    for (int y = -4; y <= 4; ++y) {
        for (int x = -4; x <= 4; ++x) {
            float weight = exp(-float(x * x + y * y) / 8.0);
            sum += weight * texture(source, qt_TexCoord0 + vec2(float(x), float(y)) * texelStep);
            total += weight;
        }
    }
    vec4 colour = sum / total;
    float grey = dot(colour.rgb, vec3(0.11, 0.55, 0.34));
    colour.rgb = mix(colour.rgb, vec3(grey), desaturation);
    fragColor = colour * qt_Opacity;
}
