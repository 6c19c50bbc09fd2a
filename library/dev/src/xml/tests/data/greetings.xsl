<?xml version="1.0" encoding="UTF-8"?>
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:param name="greeting" select="'Hello'"/>
  <xsl:param name="mood" select="'calm'"/>
  <xsl:template match="/people">
    <greetings mood="{$mood}">
      <xsl:for-each select="person">
        <greeting to="{@name}"><xsl:value-of select="$greeting"/></greeting>
      </xsl:for-each>
    </greetings>
  </xsl:template>
</xsl:stylesheet>
